// Files only Linux has: links, and the kernel's files that report no size.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::put_file;

TEST(ListDirectory, FollowsLinksAndSkipsBrokenOnes) {
  test::ScratchFolder folder;
  put_file(folder / "b.rpf", "x");
  fs::create_symlink(folder / "b.rpf", folder / "c-link");
  fs::create_symlink(folder / "gone", folder / "d-broken");
  const auto entries = list_directory(folder.path()).value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].full_path, folder / "c-link");
  EXPECT_TRUE(entries[1].regular) << "links are followed";
}

TEST(FileKinds, ALinkToAFileIsRegular) {
  test::ScratchFolder folder;
  put_file(folder / "file", "x");
  fs::create_symlink(folder / "file", folder / "link");
  EXPECT_TRUE(platform::is_regular_file(folder / "link"));
}

// Files of /proc report no size and refuse the kernel's copy, so this takes the read/write path.
TEST(CopyFileReplace, CopiesFilesTheKernelCopyRefuses) {
  test::ScratchFolder folder;
  ASSERT_TRUE(copy_file_replace("/proc/self/status", folder / "status").has_value());
  EXPECT_TRUE(file_bytes(folder / "status").starts_with("Name:"));
}

TEST(WholeFiles, ReadsFilesThatReportNoSize) {
  EXPECT_TRUE(read_whole_file("/proc/self/status").value().starts_with("Name:"));
}

TEST(PathText, ReplacesInvalidBytes) {
  EXPECT_EQ(path_text("/home/spelare/Sp\xC3\xA9l"), "/home/spelare/Sp\xC3\xA9l");
  EXPECT_EQ(path_text("/tmp/bad\xFEname"), "/tmp/bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace klangbro::platform
