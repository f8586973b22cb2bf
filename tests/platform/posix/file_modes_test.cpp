#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The umask asked for nothing: whatever is private is so by the program's own choice.
class OpenUmask {
 public:
  OpenUmask() : saved_(::umask(0)) {}
  ~OpenUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

TEST(FileModes, CreatesFilesForTheUserAlone) {
  test::ScratchFolder scratch;
  OpenUmask open_umask;
  const fs::path source = scratch.path() / "source";
  ASSERT_TRUE(platform::write_whole_file(source, "bytes", false));
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> create;
  } cases[] = {
      {"whole file", [](const fs::path& f) { return platform::write_whole_file(f, "x", true).has_value(); }},
      {"append", [](const fs::path& f) { return platform::append_to_file(f, "x\n").has_value(); }},
      {"copy", [&](const fs::path& f) { return platform::copy_file_replace(source, f).has_value(); }},
      {"flushed copy", [&](const fs::path& f) { return platform::copy_file_new_flushed(source, f).has_value(); }},
  };
  for (const auto& c : cases) {
    const fs::path file = scratch.path() / c.what;
    ASSERT_TRUE(c.create(file)) << c.what;
    EXPECT_EQ(mode_of(file), 0600u) << c.what;
  }
  EXPECT_EQ(mode_of(source), 0600u);
}

TEST(FileModes, CreatesEveryMissingFolderForTheUserAlone) {
  test::ScratchFolder scratch;
  OpenUmask open_umask;
  const fs::path deep = scratch.path() / "a" / "b" / "c";
  ASSERT_TRUE(platform::create_directories(deep));
  for (const fs::path& folder : {scratch.path() / "a", scratch.path() / "a" / "b", deep}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  // An existing folder is left as it is, and creating it again succeeds.
  fs::permissions(scratch.path() / "a", fs::perms(0755));
  EXPECT_TRUE(platform::create_directories(deep));
  EXPECT_EQ(mode_of(scratch.path() / "a"), 0755u);
  // A file in the way is no folder.
  ASSERT_TRUE(platform::write_whole_file(scratch.path() / "file", "", false));
  EXPECT_FALSE(platform::create_directories(scratch.path() / "file" / "below"));
  EXPECT_FALSE(platform::create_directories(scratch.path() / "file"));
}

}  // namespace
}  // namespace klangbro
