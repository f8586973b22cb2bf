// Links, which the Windows build's tests cannot make.
#include <gtest/gtest.h>

#include "core/state/game_folder.h"
#include "platform/scratch_folder.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

// Puts a small archive in one folder tree and only a symbolic link to it in another, then expects
// the linked tree to pass as a game folder.
TEST(IsGameFolder, AnArchiveReachedThroughALinkCounts) {
  test::ScratchFolder folder;
  fs::create_directories(folder / "real" / "x64" / "audio" / "sfx");
  test::put_file(folder / "real" / "x64" / "audio" / "sfx" / "RESIDENT.rpf", "RPF7");
  fs::create_directories(folder / "linked" / "x64" / "audio" / "sfx");
  // The folders here are real; only the archive is a link.
  fs::create_symlink(folder / "real" / "x64" / "audio" / "sfx" / "RESIDENT.rpf",
                     folder / "linked" / "x64" / "audio" / "sfx" / "RESIDENT.rpf");
  EXPECT_TRUE(is_game_folder(test::system_files(), folder / "linked"));
}

}  // namespace
}  // namespace klangbro
