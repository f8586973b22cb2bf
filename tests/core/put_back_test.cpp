// Where kept sounds stand after the game's own files return, and putting them back.
#include "core/writes/put_back.h"

#include <gtest/gtest.h>

#include "core/state/app_state.h"
#include "core/writes/dated_backup.h"
#include "core/records/kept_sounds.h"
#include "core/writes/restore.h"
#include "core/kept/sound_report.h"
#include "platform/system.h"
#include "support/error_words.h"
#include "support/game_fixture.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::text_of;
using test::write_file;

// Two sounds written into RESIDENT's containers with the ids 77 (2000 bytes) and 78 (5000 bytes).
class PutBackTest : public ::testing::Test {
 protected:
  PutBackTest() : layout(game.write_resident()), original(read_file(game.resident)), app(game.make_app()) {}

  void SetUp() override {
    ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, small));
    ASSERT_TRUE(replace_container(*app, Archive::Resident, 2, large));
    written = read_file(game.resident);
  }

  std::vector<std::string> states() {
    auto report = sounds_report(*app);
    EXPECT_TRUE(report) << report.error().message;
    std::vector<std::string> words;
    if (report) {
      for (const SoundPlace& place : report->archives[1].sounds) words.emplace_back(sound_state_word(place.state));
    }
    return words;
  }

  // An update moves the containers: new ones before them, 78 shorter than its kept sound (4000 > 3000).
  void install_update(bool with_78 = true) {
    test::ArchiveBuilder updated(6 * test::BLOCK, test::ArchiveBuilder::Filler::Noise);
    updated.append(awc_of_length(900, 90), 1);
    updated.append(layout.named, 1);
    updated.append(layout.unnamed, 2);
    if (with_78) updated.append(awc_of_length(3000, 78), 1);
    updated.append(awc_of_length(1800, 91), 1);
    updated.resize(test::round_up_block(updated.size()) + 2 * test::BLOCK);
    updated.write_to(game.resident);
  }

  std::size_t backup_count() const {
    return list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf").size();
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::string original;
  std::unique_ptr<AppState> app;
  const std::vector<std::byte> small = awc_of_length(1500, 5);
  const std::vector<std::byte> large = awc_of_length(4000, 6);
  std::string written;
};

TEST_F(PutBackTest, EachKeptSoundStandsAsTheArchiveIsNow) {
  EXPECT_EQ(states(), (std::vector<std::string>{"inPlace", "inPlace"}));

  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "takenOut"}));

  install_update();
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "noRoom"}));

  install_update(false);
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "gone"}));

  fs::remove(game.resident);
  auto report = sounds_report(*app);
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->archives[1].present);
  EXPECT_EQ(report->archives[1].sounds.size(), 2u);
  EXPECT_EQ(report->archives[1].sounds[0].state, SoundState::Gone);
}

// Why a sound is out, so that the page tells the player's own restore from an update or the launcher.
TEST_F(PutBackTest, TheCardSaysWhenTheSoundsWereTakenOutByTheRestoreOrTheArchiveIsMissing) {
  const auto reasons = [&] {
    auto report = sounds_report(*app);
    EXPECT_TRUE(report) << report.error().message;
    std::vector<std::string> words;
    if (report) {
      for (const SoundPlace& place : report->archives[1].sounds) words.emplace_back(place.reason.value_or("-"));
    }
    return words;
  };
  EXPECT_EQ(reasons(), (std::vector<std::string>{"-", "-"}));
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "takenOut"}));
  EXPECT_EQ(reasons(), (std::vector<std::string>{"restored", "restored"}));

  // Putting one back is the program's own write (and makes it the newest kept sound): the other is still out by
  // the restore.
  ASSERT_TRUE(put_back_sounds(*app, Archive::Resident, StreamIds{77}, Actor::App));
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "inPlace"}));
  EXPECT_EQ(reasons(), (std::vector<std::string>{"restored", "-"}));

  // The launcher brings the exact original back: that is no restore of the player's for the sound put back.
  write_file(game.resident, original);
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "takenOut"}));
  EXPECT_EQ(reasons(), (std::vector<std::string>{"restored", "-"}));

  install_update();
  EXPECT_EQ(reasons(), (std::vector<std::string>{"-", "-"}));

  fs::remove(game.resident);
  write_file(game.weapons, "keeps the folder a game folder");
  EXPECT_EQ(reasons(), (std::vector<std::string>{"archiveMissing", "archiveMissing"}));
}

TEST_F(PutBackTest, AWriteAfterTheRestoreFromOutsideIsNoRestoreOfThePlayers) {
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  std::string changed = original;
  changed[layout.last_offset + 100] = static_cast<char>(changed[layout.last_offset + 100] ^ 1);
  write_file(game.resident, changed);
  auto report = sounds_report(*app);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->archives[1].sounds[0].state, SoundState::TakenOut);
  EXPECT_FALSE(report->archives[1].sounds[0].reason) << "the archive is no longer what the restore put back";
  EXPECT_EQ(sound_place_to_json(report->archives[1].sounds[0]).contains("reason"), false);
}

// One byte of the zero fill after a kept sound changed: the slot no longer holds exactly what was written, and
// the game's container is not there either.
TEST_F(PutBackTest, AChangedByteInTheZeroFillTakesTheSoundOutOfPlace) {
  std::string changed = written;
  changed[layout.unnamed_offset + small.size() + 10] = 'x';
  write_file(game.resident, changed);
  EXPECT_EQ(states(), (std::vector<std::string>{"gone", "inPlace"}));
}

TEST_F(PutBackTest, RestoreThenPutBackGivesTheArchiveAsItWasBeforeTheRestore) {
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  ASSERT_EQ(read_file(game.resident), original);

  auto report = put_back_sounds(*app, Archive::Resident, std::nullopt, Actor::App);
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->sounds.size(), 2u);
  for (const PutBackResult& result : report->sounds) {
    EXPECT_EQ(result.outcome, "putBack") << (result.error ? result.error->message : "");
  }
  EXPECT_EQ(read_file(game.resident), written);
  EXPECT_EQ(states(), (std::vector<std::string>{"inPlace", "inPlace"}));
  const auto newest = app->journal.read(2);
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].kind, EntryKind::Patch);
  EXPECT_EQ(newest[0].by, Actor::App);
}

// The writes of one put back share the backup made before the first of them.
TEST_F(PutBackTest, PutBackAllMakesOneBackupOfTheArchiveAsItWasBefore) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 0, awc_of_length(1000, 3)));  // a third kept sound
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  const std::size_t before_put_back = backup_count();

  auto report = put_back_sounds(*app, Archive::Resident, std::nullopt, Actor::App);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->sounds.size(), 3u);
  EXPECT_EQ(backup_count(), before_put_back + 1);
  for (const PutBackResult& result : report->sounds) {
    ASSERT_TRUE(result.report) << result.outcome;
    EXPECT_EQ(result.report->backup, report->sounds[0].report->backup);
  }
  EXPECT_EQ(read_file(platform::path_from_text(report->sounds[0].report->backup)), original);
}

TEST_F(PutBackTest, PutsBackOneIdentityAloneAndRefusesOneThatIsNotKept) {
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  auto one = put_back_sounds(*app, Archive::Resident, StreamIds{78}, Actor::Site);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->sounds.size(), 1u);
  EXPECT_EQ(one->sounds[0].outcome, "putBack");
  EXPECT_EQ(states(), (std::vector<std::string>{"takenOut", "inPlace"}));

  auto again = put_back_sounds(*app, Archive::Resident, StreamIds{78}, Actor::Site);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sounds[0].outcome, "inPlace");

  auto unknown = put_back_sounds(*app, Archive::Resident, StreamIds{12345}, Actor::Site);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "NO_SUCH_SOUND");
  EXPECT_EQ(unknown.error().message,
            "no kept sound of RESIDENT.rpf replaced the container with the stream ids [12345]");
}

// A kept copy that no longer hashes as kept is never written; the other sound goes back all the same.
TEST_F(PutBackTest, ADamagedKeptCopyFailsOnlyItsOwnSound) {
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  const fs::path copy = kept_copy_path(game.backups(), platform::sha256_hex(text_of(small)));
  std::string damaged = read_file(copy);
  damaged[100] ^= 1;
  write_file(copy, damaged);

  auto report = put_back_sounds(*app, Archive::Resident, std::nullopt, Actor::App);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->sounds.size(), 2u);
  EXPECT_EQ(report->sounds[0].outcome, "failed");
  ASSERT_TRUE(report->sounds[0].error);
  EXPECT_EQ(report->sounds[0].error->code, "IO");
  EXPECT_NE(report->sounds[0].error->message.find("no longer hashes"), std::string::npos);
  EXPECT_EQ(report->sounds[1].outcome, "putBack");
  EXPECT_EQ(read_file(game.resident).substr(layout.unnamed_offset, layout.unnamed.size()),
            original.substr(layout.unnamed_offset, layout.unnamed.size()));
}

// A kept sound whose copy is gone cannot be put back, so it is not offered.
TEST_F(PutBackTest, AKeptSoundWhoseCopyIsGoneIsNotListed) {
  fs::remove(kept_copy_path(game.backups(), platform::sha256_hex(text_of(small))));
  auto report = sounds_report(*app);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->archives[1].sounds.size(), 1u);
  EXPECT_EQ(report->archives[1].sounds[0].sound.stream_ids, StreamIds{78});
}

}  // namespace
}  // namespace klangbro
