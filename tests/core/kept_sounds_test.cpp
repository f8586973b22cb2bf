// Every sound written into the game is kept with the identity of the game's container it replaced.
#include "core/records/kept_sounds.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/kept/kept_store.h"
#include "core/scan/names.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "core/kept/sound_report.h"
#include "platform/system.h"
#include "support/game_fixture.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::text_of;
using test::write_file;

// Gives each test its own game folder with a RESIDENT.rpf and an app working on it. Tests write
// sounds through the app, then look at the records, the copies on disk or both.
class KeptSoundsTest : public ::testing::Test {
 protected:
  // The archive is written before the app is made. The members are initialised in the order they
  // are declared, so game, layout and app must stay in that order.
  KeptSoundsTest() : layout(game.write_resident()), app(game.make_app()) {}

  // A failed assertion leaves this helper only and not the calling test, which goes on and fails
  // again at its later checks.
  void write(std::uint64_t index, const std::vector<std::byte>& bytes) {
    auto written = replace_container(*app, Archive::Resident, index, bytes);
    ASSERT_TRUE(written) << written.error().message;
  }
  // Loads the records from disk at each call, so a test sees what was saved and not a state held
  // by the app.
  KeptSounds kept() const { return load_kept_sounds(test::system_files(), game.backups()); }
  // The path follows from the SHA-256 of the content alone, so equal sounds share one copy
  // whatever container they were written to.
  fs::path copy_of(const std::vector<std::byte>& bytes) const {
    return kept_copy_path(game.backups(), platform::sha256_hex(text_of(bytes)));
  }
  std::vector<fs::path> kept_copies() const {
    std::vector<fs::path> copies;
    const fs::path folder = game.backups() / KEPT_SOUNDS_FOLDER;
    // The folder may not exist, and a directory_iterator on a missing folder throws. The order of
    // the files found is unspecified, so the tests compare this list only where one copy is
    // expected.
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) copies.push_back(entry.path());
    }
    return copies;
  }
  std::vector<fs::path> damaged_copies() const {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(game.backups())) {
      if (entry.path().filename().string().starts_with("sounds.json.damaged-")) copies.push_back(entry.path());
    }
    return copies;
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::unique_ptr<AppState> app;
};

TEST_F(KeptSoundsTest, KeepsEachWriteWithTheReplacedContainersIdentityAndItsBytesOncePerContent) {
  const auto sound = awc_of_length(1500, 5);
  write(1, sound);
  // The same bytes go into a second container, which must give two records but a single copy on
  // disk.
  write(2, sound);

  const KeptSounds now = kept();
  ASSERT_EQ(now.sounds.size(), 2u);
  const KeptSound& first = now.sounds[0];
  EXPECT_EQ(first.archive, "RESIDENT.rpf");
  EXPECT_EQ(first.stream_ids, StreamIds{77});  // the game's container, not the replacement's id 5
  EXPECT_EQ(first.file, std::nullopt);
  EXPECT_EQ(first.sha256, platform::sha256_hex(text_of(sound)));
  // The length is that of the sound written, while the slot length below is that of the game's
  // container it replaced.
  EXPECT_EQ(first.length, sound.size());
  EXPECT_EQ(first.offset, layout.unnamed_offset);
  EXPECT_EQ(first.slot_length, layout.unnamed.size());
  EXPECT_EQ(first.by, "site");
  // The time comes from the clock, so only its width of 20 characters is checked.
  EXPECT_EQ(first.written_at.size(), std::string("2025-03-01T09:05:07Z").size());
  EXPECT_EQ(now.sounds[1].stream_ids, StreamIds{78});
  EXPECT_EQ(now.sounds[1].offset, layout.last_offset);

  ASSERT_EQ(kept_copies(), std::vector<fs::path>{copy_of(sound)});
  EXPECT_EQ(read_file(copy_of(sound)), text_of(sound));
}

TEST_F(KeptSoundsTest, ANamedContainerKeepsItsFileNameAsTheNamingGaveIt) {
  // The name is looked up before the write, because the write puts a container with another stream
  // id in its place.
  auto before = listings(*app);
  ASSERT_TRUE(before);
  const KnownContainer* known = (*before)[1].containers[0].name.known;
  ASSERT_NE(known, nullptr);
  write(0, awc_of_length(1000, 9));
  ASSERT_EQ(kept().sounds.size(), 1u);
  EXPECT_EQ(kept().sounds[0].file, std::string(known->file));
  // The recorded id is the hash of a sound name in the game's own container, not the 9 that the
  // new sound carries.
  EXPECT_EQ(kept().sounds[0].stream_ids, StreamIds{sound_name_hash("bullet_impact_gore_1")});
}

// The second write finds the first sound in the slot: the record keeps the game's container as its identity
// and slot, only the newest content is kept, and the first copy is deleted.
TEST_F(KeptSoundsTest, AWriteOverAKeptSoundKeepsTheGameContainerAndOnlyTheNewestContent) {
  const auto earlier = awc_of_length(1500, 5);
  const auto newer = awc_of_length(1200, 6);
  write(1, earlier);
  write(1, newer);

  const KeptSounds now = kept();
  ASSERT_EQ(now.sounds.size(), 1u);
  EXPECT_EQ(now.sounds[0].stream_ids, StreamIds{77});
  // Still the size of the game's container, although the second write found the 1500-byte sound in
  // its place.
  EXPECT_EQ(now.sounds[0].slot_length, layout.unnamed.size());
  EXPECT_EQ(now.sounds[0].sha256, platform::sha256_hex(text_of(newer)));
  EXPECT_EQ(kept_copies(), std::vector<fs::path>{copy_of(newer)});
}

// Whatever happened to sounds.json, a write still works and starts a record of its own; a file that held
// something is copied aside first, and what could be read of it stays.
TEST_F(KeptSoundsTest, ADamagedOrMissingRecordFileKeepsNothingAndNeverFailsAWrite) {
  // Each case spoils the record file in one way. The last two need real records to alter, so their
  // text is built in the loop and the empty content here is not used.
  const struct {
    const char* what;
    std::optional<std::string> content;  // nothing: the file is removed
    std::size_t readable;                // records read from it
    bool copied_aside;
  } cases[] = {
      {"removed", std::nullopt, 0, false},     {"not JSON", "{\"sounds\": [", 0, true},
      {"no list", "{\"sounds\": 3}", 0, true}, {"a hash that is a path", "", 0, true},
      {"one of two records cut", "", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fixture of its own, so records and set-aside copies of one case cannot
    // count in the next.
    test::GameFixture fresh;
    fresh.write_resident();
    auto fresh_app = fresh.make_app();
    ASSERT_TRUE(replace_container(*fresh_app, Archive::Resident, 1, awc_of_length(1500, 5)));
    ASSERT_TRUE(replace_container(*fresh_app, Archive::Resident, 2, awc_of_length(1600, 6)));
    const fs::path file = sounds_file(fresh.backups());
    std::string text = read_file(file);
    if (std::string(c.what) == "a hash that is a path") {
      nlohmann::json json = nlohmann::json::parse(text);
      // Both records get the path as their hash, so neither is accepted and none is readable.
      for (auto& sound : json["sounds"]) sound["sha256"] = "../../../x";
      text = json.dump();
    } else if (std::string(c.what) == "one of two records cut") {
      nlohmann::json json = nlohmann::json::parse(text);
      // Only the first record loses a field it needs. The second must still be read, which gives
      // the one readable record of this case.
      json["sounds"][0].erase("offset");
      text = json.dump();
    } else if (c.content) {
      text = *c.content;
    }
    // Only the "removed" case has neither content nor a copy set aside, so it alone reaches the
    // branch that deletes the file.
    if (c.content || c.copied_aside) {
      write_file(file, text);
    } else {
      fs::remove(file);
    }

    // The report is taken before the next write, since that write adds a record and would change
    // the count. It must succeed even on a damaged file.
    auto report = sounds_report(*fresh_app);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->archives[1].sounds.size(), c.readable);

    ASSERT_TRUE(replace_container(*fresh_app, Archive::Resident, 0, awc_of_length(1000, 7)));
    const KeptSounds now = load_kept_sounds(test::system_files(), fresh.backups());
    // Container 0 was not written before, so its record is added to the readable ones and replaces
    // none: 0 + 1 or 1 + 1.
    ASSERT_EQ(now.sounds.size(), c.readable + 1);
    EXPECT_EQ(now.sounds.back().length, 1000u);
    std::size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(fresh.backups())) {
      if (entry.path().filename().string().starts_with("sounds.json.damaged-")) {
        ++aside;
        // The copy must hold the damaged text byte for byte, so that nothing in it is lost when
        // the new record file is written.
        EXPECT_EQ(read_file(entry.path()), text);
      }
    }
    EXPECT_EQ(aside, c.copied_aside ? 1u : 0u);
  }
}

TEST_F(KeptSoundsTest, AnUnreadableRecordFileIsLeftAloneAndTheWriteStillSucceeds) {
  write(1, awc_of_length(1500, 5));
  const fs::path file = sounds_file(game.backups());
  const std::string before = read_file(file);
  fs::remove(file);
  fs::create_directory(file);  // reading it fails with something other than "no such file"

  auto written = replace_container(*app, Archive::Resident, 2, awc_of_length(1600, 6));
  ASSERT_TRUE(written) << written.error().message;
  // The directory is still there, so the write did not replace what it could not read. Loading the
  // records then gives an empty list.
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(kept().sounds.empty());
}

// The oldest records go first while the copies exceed the cap; the newest stays even when it alone exceeds
// it; every sound let go is named for the page, and its copy is deleted.
TEST_F(KeptSoundsTest, TheCapLetsTheOldestRecordsGoAndSaysWhich) {
  platform::FileSystem& files = test::system_files();
  const std::vector<std::vector<std::byte>> sounds{awc_of_length(1000, 1), awc_of_length(1100, 2),
                                                   awc_of_length(1200, 3), awc_of_length(4000, 4)};
  // After two sounds the copies take 2100 bytes, which fits. The third makes 3300, so the first
  // goes and 2300 remain. The fourth makes 6300; dropping the second and third leaves 4000, still
  // above the cap, but the newest is kept.
  const std::uint64_t cap = 2400;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const SlotIdentity identity{{static_cast<std::uint32_t>(100 + i)}, std::nullopt, 5000};
    // Called directly and not through a replacement in the game, so that the test can pass a small
    // cap of its own.
    ASSERT_TRUE(keep_written_sound(
        files, game.backups(), WrittenSound{game.resident_file(), identity, 512 * (i + 1), sounds[i], "site"}, cap));
  }
  const KeptSounds now = kept();
  ASSERT_EQ(now.sounds.size(), 1u);
  EXPECT_EQ(now.sounds[0].stream_ids, StreamIds{103});
  // The list of dropped sounds grows over several writes: one came from the third write and two
  // from the fourth.
  ASSERT_EQ(now.dropped.size(), 3u);
  EXPECT_EQ(now.dropped[0].stream_ids, StreamIds{100});  // at the third write: 1000 + 1100 + 1200 > 2400
  EXPECT_EQ(now.dropped[0].length, 1000u);
  EXPECT_EQ(now.dropped[1].stream_ids, StreamIds{101});
  EXPECT_EQ(now.dropped[2].stream_ids, StreamIds{102});
  EXPECT_EQ(kept_copies(), std::vector<fs::path>{copy_of(sounds[3])});
}

TEST_F(KeptSoundsTest, TheRecordFileRoundTripsAndIsWrittenThroughATemporaryFile) {
  KeptSounds kept_now;
  // The values differ from field to field, so swapped fields would show. 536870911 is the largest
  // number that fits in 29 bits, the width of a sound name hash.
  kept_now.sounds.push_back(KeptSound{"RESIDENT.rpf",
                                      {1, 536870911},
                                      "collision.awc",
                                      std::string(64, 'a'),
                                      10,
                                      512,
                                      20,
                                      "2026-01-02T03:04:05Z",
                                      "app",
                                      game.resident_file().record_key()});
  kept_now.dropped.push_back(DroppedSound{"WEAPONS_PLAYER.rpf", {7}, std::nullopt, 30, "2026-01-02T03:04:06Z", ""});
  ASSERT_TRUE(write_sounds_file(test::system_files(), game.backups(), kept_now));
  EXPECT_EQ(kept(), kept_now);
  // The temporary file must be gone once the write has succeeded.
  EXPECT_FALSE(fs::exists(sounds_file(game.backups()).string() + ".tmp"));
  const std::string text = read_file(sounds_file(game.backups()));
  // The start of the text fixes the two-space indentation and the place of the list of sounds as
  // the first key.
  EXPECT_TRUE(text.starts_with("{\n  \"sounds\": [\n")) << text;
  EXPECT_NE(text.find("\"slotLength\": 20"), std::string::npos);
}

}  // namespace
}  // namespace klangbro
