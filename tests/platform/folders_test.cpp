#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

namespace fs = std::filesystem;
using test::put_file;

TEST(CreateDirectories, MakesEveryMissingAncestorAndAcceptsExistingFolders) {
  test::ScratchFolder folder;
  const auto deep = folder / "a" / "b" / "c";
  ASSERT_TRUE(platform::create_directories(deep).has_value());
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(platform::create_directories(deep).has_value());
}

TEST(CreateDirectories, FailsWhereAFileStands) {
  test::ScratchFolder folder;
  put_file(folder / "file", "x");
  EXPECT_FALSE(platform::create_directories(folder / "file").has_value());
  EXPECT_FALSE(platform::create_directories(folder / "file" / "below").has_value());
}

TEST(ListDirectory, TellsFilesFromFoldersInPathOrder) {
  test::ScratchFolder folder;
  put_file(folder / "b.rpf", "x");
  fs::create_directory(folder / "a-folder");
  put_file(folder.path() / path_from_text("c-sp\xC3\xA9l.rpf"), "x");
  const auto entries = list_directory(folder.path()).value();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].full_path, folder / "a-folder");
  EXPECT_FALSE(entries[0].regular);
  EXPECT_EQ(entries[1].full_path, folder / "b.rpf");
  EXPECT_TRUE(entries[1].regular);
  EXPECT_EQ(path_text(entries[2].full_path.filename()), "c-sp\xC3\xA9l.rpf");
  EXPECT_TRUE(entries[2].regular);
}

TEST(ListDirectory, FailsForAMissingFolder) {
  test::ScratchFolder folder;
  EXPECT_FALSE(list_directory(folder / "absent").has_value());
}

TEST(FileKinds, RegularFilesAreTheOnlyRegularOnes) {
  test::ScratchFolder folder;
  put_file(folder / "file", "x");
  fs::create_directory(folder / "dir");
  EXPECT_TRUE(platform::is_regular_file(folder / "file"));
  EXPECT_FALSE(platform::is_regular_file(folder / "dir"));
  EXPECT_FALSE(platform::is_regular_file(folder / "absent"));
  EXPECT_TRUE(platform::exists(folder / "dir"));
  EXPECT_FALSE(platform::exists(folder / "absent"));
}

TEST(RemoveFile, RemovesReadOnlyFilesButNotFolders) {
  test::ScratchFolder folder;
  put_file(folder / "locked", "x");
  fs::permissions(folder / "locked", fs::perms::owner_read);
  ASSERT_TRUE(remove_file(folder / "locked").has_value());
  EXPECT_FALSE(platform::exists(folder / "locked"));
  fs::create_directory(folder / "dir");
  EXPECT_FALSE(remove_file(folder / "dir").has_value());
  EXPECT_FALSE(remove_file(folder / "absent").has_value());
}

TEST(MoveReplace, ReplacesTheTargetInOneStep) {
  test::ScratchFolder folder;
  put_file(folder / "new", "new");
  put_file(folder / "old", "old");
  ASSERT_TRUE(move_replace(folder / "new", folder / "old").has_value());
  EXPECT_EQ(test::file_bytes(folder / "old"), "new");
  EXPECT_FALSE(platform::exists(folder / "new"));
  EXPECT_FALSE(move_replace(folder / "absent", folder / "old").has_value());
}

TEST(MoveNoReplace, MovesToAFreeNameAndNeverOverAnotherFile) {
  test::ScratchFolder folder;
  put_file(folder / "new", "new");
  put_file(folder / "taken", "taken");
  const auto refused = move_no_replace(folder / "new", folder / "taken");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::errc::file_exists);
  EXPECT_EQ(test::file_bytes(folder / "taken"), "taken");
  EXPECT_EQ(test::file_bytes(folder / "new"), "new");
  ASSERT_TRUE(move_no_replace(folder / "new", folder / "free").has_value());
  EXPECT_EQ(test::file_bytes(folder / "free"), "new");
  EXPECT_FALSE(fs::exists(folder / "new"));
}

TEST(FileStamp, GivesSizeAndModificationTimeInNanoseconds) {
  test::ScratchFolder folder;
  put_file(folder / "f", "12345");
  ASSERT_TRUE(set_modified_time(folder / "f", 1700000000123456700LL).has_value());
  const auto stamp = file_stamp(folder / "f").value();
  EXPECT_EQ(stamp.size, 5u);
  EXPECT_EQ(stamp.modified_ns, 1700000000123456700ULL);
  EXPECT_FALSE(file_stamp(folder / "absent").has_value());
  EXPECT_FALSE(set_modified_time(folder / "absent", 0).has_value());
}

TEST(FileStamp, TimesBefore1970AreZero) {
  test::ScratchFolder folder;
  put_file(folder / "f", "x");
  ASSERT_TRUE(set_modified_time(folder / "f", -5'000'000'000'000LL).has_value());
  EXPECT_EQ(file_stamp(folder / "f").value().modified_ns, 0u);
}

}  // namespace
}  // namespace klangbro::platform
