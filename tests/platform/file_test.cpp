#include "platform/files.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

using test::file_bytes;
using test::put_file;

using test::bytes_of;

TEST(File, OpeningNeitherCreatesNorTruncates) {
  test::ScratchFolder folder;
  EXPECT_FALSE(File::open_read(folder / "absent").has_value());
  EXPECT_FALSE(File::open_read_write(folder / "absent").has_value());
  EXPECT_FALSE(platform::exists(folder / "absent"));

  put_file(folder / "kept", "0123456789");
  { ASSERT_TRUE(File::open_read_write(folder / "kept").has_value()); }
  EXPECT_EQ(file_bytes(folder / "kept"), "0123456789");
}

TEST(File, WritesInPlaceAndReadsBackAtOffsets) {
  test::ScratchFolder folder;
  put_file(folder / "f", "0123456789");
  auto file = File::open_read_write(folder / "f");
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->write_at(3, bytes_of("abc")).has_value());
  ASSERT_TRUE(file->sync().has_value());
  EXPECT_EQ(file->size().value(), 10u);

  std::array<std::byte, 4> middle{};
  EXPECT_EQ(file->read_at(2, middle).value(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(middle.data()), 4), "2abc");

  std::array<std::byte, 8> tail{};
  EXPECT_EQ(file->read_at(7, tail).value(), 3u) << "a read past the end returns what there is";
  EXPECT_EQ(file->read_at(50, tail).value(), 0u);
  EXPECT_EQ(file_bytes(folder / "f"), "012abc6789");
}

TEST(File, ReadOnlyFileRefusesWrites) {
  test::ScratchFolder folder;
  put_file(folder / "f", "data");
  auto file = File::open_read(folder / "f");
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(file->write_at(0, bytes_of("x")).has_value());
  EXPECT_EQ(file_bytes(folder / "f"), "data");
}

TEST(File, MovedFileKeepsWorkingAndEmptyOneFails) {
  test::ScratchFolder folder;
  put_file(folder / "f", "abc");
  auto opened = File::open_read(folder / "f");
  ASSERT_TRUE(opened.has_value());
  File moved = std::move(*opened);
  EXPECT_EQ(moved.size().value(), 3u);
  File empty;
  EXPECT_FALSE(empty.size().has_value());
}

}  // namespace
}  // namespace klangbro::platform
