#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

using test::file_bytes;
using test::put_file;

TEST(CopyFileReplace, ReplacesALongerDestinationWholly) {
  test::ScratchFolder folder;
  const std::string source = test::patterned_bytes(3 * 1048576 + 17);
  put_file(folder / "from", source);
  put_file(folder / "to", std::string(5 * 1048576, 'x'));
  ASSERT_TRUE(copy_file_replace(folder / "from", folder / "to").has_value());
  EXPECT_EQ(file_bytes(folder / "to"), source);
}

TEST(CopyFileReplace, CreatesAMissingDestination) {
  test::ScratchFolder folder;
  put_file(folder / "from", "abc");
  ASSERT_TRUE(copy_file_replace(folder / "from", folder / "to").has_value());
  EXPECT_EQ(file_bytes(folder / "to"), "abc");
}

TEST(CopyFileReplace, RefusesToCopyAFileOntoItselfAndKeepsIt) {
  test::ScratchFolder folder;
  put_file(folder / "a", "precious");
  std::filesystem::create_hard_link(folder / "a", folder / "b");
  EXPECT_FALSE(copy_file_replace(folder / "a", folder / "a").has_value());
  EXPECT_FALSE(copy_file_replace(folder / "a", folder / "b").has_value());
  EXPECT_EQ(file_bytes(folder / "a"), "precious");
}

TEST(CopyFileReplace, MissingSourceLeavesDestinationAlone) {
  test::ScratchFolder folder;
  put_file(folder / "to", "old");
  EXPECT_FALSE(copy_file_replace(folder / "absent", folder / "to").has_value());
  EXPECT_EQ(file_bytes(folder / "to"), "old");
}

TEST(CopyFileNewFlushed, CopiesToANewFile) {
  test::ScratchFolder folder;
  const std::string source = test::patterned_bytes(1048576 + 3);
  put_file(folder / "from", source);
  ASSERT_TRUE(copy_file_new_flushed(folder / "from", folder / "to").has_value());
  EXPECT_EQ(file_bytes(folder / "to"), source);
}

TEST(CopyFileNewFlushed, NeverOverwritesAnExistingFile) {
  test::ScratchFolder folder;
  put_file(folder / "from", "new");
  put_file(folder / "to", "first original");
  const auto copied = copy_file_new_flushed(folder / "from", folder / "to");
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(), std::errc::file_exists);
  EXPECT_EQ(file_bytes(folder / "to"), "first original");
}

TEST(CopyFileNewFlushed, FailedCopyLeavesNoDestinationBehind) {
  test::ScratchFolder folder;
  std::filesystem::create_directory(folder / "a-folder");  // opens, but cannot be read as a file
  EXPECT_FALSE(copy_file_new_flushed(folder / "a-folder", folder / "to").has_value());
  EXPECT_FALSE(std::filesystem::exists(folder / "to"));
}

}  // namespace
}  // namespace klangbro::platform
