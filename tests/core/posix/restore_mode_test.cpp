// The mode of an archive that a restore puts back: the one it had, or, when it was missing, its neighbour's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/state/app_state.h"
#include "core/writes/replace.h"
#include "core/writes/restore.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

// The mask keeps the permission, set-id and sticky bits and drops the file type that stat also
// puts in st_mode. If stat fails, the zeroed struct makes the result 0, beside the recorded
// failure.
mode_t mode_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_mode & 07777;
}

class RestoreModeTest : public ::testing::Test {
 protected:
  RestoreModeTest() {
    game.write_resident();
    test::write_file(game.weapons, "the other archive");
    app = game.make_app();
    // This write makes the original copy that the restores below put back. A constructor cannot
    // use ASSERT, which returns a value-less fatal failure, hence EXPECT.
    EXPECT_TRUE(replace_container(*app, Archive::Resident, 1, test::awc_of_length(100, 5)));
  }

  test::GameFixture game;
  std::unique_ptr<AppState> app;
};

TEST_F(RestoreModeTest, AnArchiveThatWasThereKeepsItsMode) {
  ASSERT_EQ(::chmod(game.resident.c_str(), 0640), 0);
  // The two modes differ, so the result shows which file the restored mode came from.
  ASSERT_EQ(::chmod(game.weapons.c_str(), 0604), 0);
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(mode_of(game.resident), 0640u);
}

TEST_F(RestoreModeTest, AMissingArchiveGetsTheModeOfTheOtherArchive) {
  fs::remove(game.resident);
  ASSERT_EQ(::chmod(game.weapons.c_str(), 0644), 0);
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(mode_of(game.resident), 0644u) << "the game's files are readable by all; a private copy is not the game's";
  // A second mode rules out a fixed default of 0644 as the source.
  ASSERT_EQ(::chmod(game.weapons.c_str(), 0604), 0);
  fs::remove(game.resident);
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(mode_of(game.resident), 0604u);
}

}  // namespace
}  // namespace klangbro
