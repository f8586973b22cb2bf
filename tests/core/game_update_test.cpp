// An archive replaced from outside after a write, as a game update does: a restore must not undo the update,
// and the next write keeps the old original and takes a new one.
#include <gtest/gtest.h>

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "core/writes/restore.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::write_file;

class GameUpdateTest : public ::testing::Test {
 protected:
  GameUpdateTest() : layout(game.write_resident()), original(read_file(game.resident)), app(game.make_app()) {}

  // The launcher puts a longer RESIDENT.rpf in place: same containers, more bytes after them.
  std::string install_update() {
    const std::string updated = original + std::string(4 * test::BLOCK, 'u');
    write_file(game.resident, updated);
    return updated;
  }

  std::vector<std::string> backup_contents() const {
    std::vector<std::string> contents;
    for (const auto& backup : list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf")) {
      contents.push_back(read_file(platform::path_from_text(backup)));
    }
    return contents;
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::string original;
  std::unique_ptr<AppState> app;
};

TEST_F(GameUpdateTest, RestoreRefusesALongerArchiveAndLeavesItAlone) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  const std::string updated = install_update();

  const auto restored = restore_archive(*app, Archive::Resident, Actor::App);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), errors::archive_replaced(game.resident, updated.size(), original.size()));
  EXPECT_NE(restored.error().message.find(std::to_string(updated.size())), std::string::npos);
  EXPECT_EQ(read_file(game.resident), updated);
  EXPECT_EQ(read_file(game.resident_copy()), original);
  for (const auto& entry : app->journal.read(10)) EXPECT_NE(entry.kind, EntryKind::Restore);
  EXPECT_EQ(archive_state(test::system_files(), app->backups_folder, app->archives, game.resident_file()),
            ArchiveState::Changed);
}

TEST_F(GameUpdateTest, AForcedRestorePutsTheOriginalBackAndKeepsTheUpdateAsABackup) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  const std::string updated = install_update();

  const auto restored = restore_archive(*app, Archive::Resident, Actor::App, RestoreOptions{.force = true});
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(read_file(game.resident), original);
  EXPECT_EQ(restored->sha256, platform::sha256_hex(original));
  ASSERT_TRUE(restored->safety_backup);
  EXPECT_EQ(read_file(platform::path_from_text(*restored->safety_backup)), updated);
  EXPECT_EQ(backup_contents().front(), updated);
  const auto newest = app->journal.read(1);
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].kind, EntryKind::Restore);
  EXPECT_EQ(newest[0].was, "replaced");
  EXPECT_EQ(newest[0].safety_backup, restored->safety_backup);
  EXPECT_EQ(archive_state(test::system_files(), app->backups_folder, app->archives, game.resident_file()),
            ArchiveState::Original);
}

TEST_F(GameUpdateTest, NextWriteKeepsTheStaleOriginalAsABackupAndTakesANewOne) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  const std::string updated = install_update();

  const auto written = replace_container(*app, Archive::Resident, 2, awc_of_length(4000, 9));
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_TRUE(written->original_taken_now);
  EXPECT_EQ(read_file(written->backup), updated);
  EXPECT_EQ(read_file(game.resident_copy()), updated);
  const auto record = find_record(test::system_files(), game.backups(), game.resident_file());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->length, updated.size());
  EXPECT_EQ(record->sha256, platform::sha256_hex(updated));
  // Backups: this write's (the update), the stale original, the first write's (also the old original).
  EXPECT_EQ(backup_contents(), (std::vector<std::string>{updated, original, original}));

  const auto kinds = app->journal.read(10);
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].kind, EntryKind::Patch);
  EXPECT_EQ(kinds[1].kind, EntryKind::Original);
  EXPECT_EQ(kinds[1].bytes, updated.size());

  // The update is what a restore now puts back.
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(read_file(game.resident), updated);
}

TEST_F(GameUpdateTest, TheStaleOriginalSurvivesPruningByTheSameWrite) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  install_update();
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 2, awc_of_length(4000, 9)));
  const auto contents = backup_contents();
  EXPECT_EQ(contents.size(), 10u);
  // The two oldest went (the first write's backup of the original among them); the stale original stays.
  EXPECT_EQ(std::ranges::count(contents, original), 1);
}

// Length is all that tells an update from the program's own writes, which never change it. A same-length
// replacement from outside reads like a changed archive: the restore puts the original back, as for any change.
TEST_F(GameUpdateTest, ASameLengthChangeFromOutsideIsRestoredLikeAnyChange) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  std::string same_length = original;
  same_length.back() = static_cast<char>(same_length.back() ^ 0x5A);
  write_file(game.resident, same_length);
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(read_file(game.resident), original);
}

}  // namespace
}  // namespace klangbro
