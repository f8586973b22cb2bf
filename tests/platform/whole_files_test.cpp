#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

using test::file_bytes;
using test::put_file;

TEST(WholeFiles, ReadReturnsEveryByteIncludingZeros) {
  test::ScratchFolder folder;
  const std::string bytes = std::string("a\0b", 3) + test::patterned_bytes(200000);
  put_file(folder / "f", bytes);
  EXPECT_EQ(read_whole_file(folder / "f").value(), bytes);
  put_file(folder / "empty", "");
  EXPECT_EQ(read_whole_file(folder / "empty").value(), "");
  EXPECT_EQ(read_whole_file(folder / "absent").error(), std::errc::no_such_file_or_directory);
}

TEST(WholeFiles, WriteCreatesOrTruncates) {
  test::ScratchFolder folder;
  for (bool flush : {false, true}) {
    ASSERT_TRUE(write_whole_file(folder / "f", "a longer first text", flush).has_value());
    ASSERT_TRUE(write_whole_file(folder / "f", "short", flush).has_value());
    EXPECT_EQ(file_bytes(folder / "f"), "short");
  }
  EXPECT_FALSE(write_whole_file(folder / "no" / "such" / "folder", "x", false).has_value());
}

TEST(WholeFiles, AppendCreatesAndNeverTruncates) {
  test::ScratchFolder folder;
  ASSERT_TRUE(append_to_file(folder / "log", "one\n").has_value());
  ASSERT_TRUE(append_to_file(folder / "log", "two\n").has_value());
  ASSERT_TRUE(append_to_file(folder / "log", "").has_value());
  EXPECT_EQ(file_bytes(folder / "log"), "one\ntwo\n");
}

}  // namespace
}  // namespace klangbro::platform
