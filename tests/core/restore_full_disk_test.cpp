// The way back on a full disk: the restore's safety backup cannot be made, yet the game's original comes back
// when nothing would be lost by it. The backups' disk is full through the file system double (every new copy
// fails with "no space"), which stands in for a small full file system without mounting one; the bridge's
// tests (tests/bridge/posix) do the same on a mounted one.
#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/base/error_json.h"
#include "core/state/app_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/replace.h"
#include "core/writes/restore.h"
#include "support/faulty_files.h"
#include "support/game_fixture.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

using test::awc_of_length;
using test::read_file;
using test::write_file;

class RestoreFullDiskTest : public ::testing::Test {
 protected:
  RestoreFullDiskTest()
      : layout(game.write_resident()),
        original(read_file(game.resident)),
        files(std::make_shared<test::FaultyFiles>([this](std::uint64_t, std::string_view call) {
          return full && call == "copy_file_new_flushed" ? std::optional(test::Fault::NoSpace) : std::nullopt;
        })),
        app(game.make_app(std::nullopt, files)) {}

  void SetUp() override { ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1500, 5))); }

  std::size_t backups() const {
    return list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf").size();
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::string original;
  std::atomic<bool> full = false;
  std::shared_ptr<test::FaultyFiles> files;
  std::unique_ptr<AppState> app;
};

TEST_F(RestoreFullDiskTest, GoesAheadWithoutItsBackupWhenEverySoundWrittenIsKept) {
  const std::size_t before = backups();
  full = true;
  auto restored = restore_archive(*app, Archive::Resident, Actor::Site);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(read_file(game.resident), original);
  EXPECT_EQ(backups(), before);
  const nlohmann::json json = nlohmann::json::parse(restore_report_to_json(*restored).dump());
  EXPECT_TRUE(json["kept"].is_null());
  ASSERT_EQ(json["warnings"].size(), 1u) << json;
  EXPECT_EQ(json["warnings"][0]["code"], "BACKUP_NOT_MADE");
  const auto journal = app->journal.read(1);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].kind, EntryKind::Restore);
  EXPECT_TRUE(journal[0].no_backup.has_value());
}

TEST_F(RestoreFullDiskTest, RefusesWhenAChangeFromOutsideWouldBeLostAndSaysWhatRoomItNeeds) {
  std::string changed = read_file(game.resident);
  changed[10] = static_cast<char>(changed[10] ^ 0x5a);  // outside every container, same length
  write_file(game.resident, changed);
  full = true;
  auto restored = restore_archive(*app, Archive::Resident, Actor::Site);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().code, ErrorCode::Io);
  const std::string& message = restored.error().message;
  EXPECT_NE(message.find(std::to_string(changed.size()) + " bytes"), std::string::npos) << message;
  EXPECT_NE(message.find((game.backups() / "RESIDENT.rpf").string()), std::string::npos) << message;
  EXPECT_EQ(read_file(game.resident), changed);
  EXPECT_EQ(app->journal.read(1).at(0).kind, EntryKind::Patch);
}

// A sound whose kept copy is gone cannot be put back: its write would be lost too.
TEST_F(RestoreFullDiskTest, RefusesWhenASoundWrittenIsNotKept) {
  std::filesystem::remove_all(game.backups() / "sounds");
  full = true;
  const std::string changed = read_file(game.resident);
  ASSERT_FALSE(restore_archive(*app, Archive::Resident, Actor::Site));
  EXPECT_EQ(read_file(game.resident), changed);
}

}  // namespace
}  // namespace klangbro
