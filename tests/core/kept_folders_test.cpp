// Kept sounds belong to their archive in their game folder: another folder with the same archive neither lists
// them nor receives them, and a put back never writes over another kept sound that is in place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/kept/sound_report.h"
#include "core/records/kept_sounds.h"
#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "core/writes/put_back.h"
#include "core/writes/replace.h"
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

// Two game folders (two launchers' copies of the game) with the same RESIDENT.rpf.
class KeptFoldersTest : public ::testing::Test {
 protected:
  KeptFoldersTest() : layout(game.write_resident()), second(game.root.path() / "second") {
    fs::create_directories(second / "x64" / "audio" / "sfx");
    fs::copy_file(game.resident, second_resident());
    app = game.make_app(game.game);
  }

  fs::path second_resident() const { return second / "x64" / "audio" / "sfx" / "RESIDENT.rpf"; }
  void use(const fs::path& folder) { ASSERT_TRUE(set_game_folder(*app, folder)); }
  KeptSounds kept() const { return load_kept_sounds(test::system_files(), game.backups()); }

  // The RESIDENT sounds the card lists for the folder in use, with their states.
  std::vector<std::pair<std::string, std::string>> listed() {
    auto report = sounds_report(*app);
    EXPECT_TRUE(report) << report.error().message;
    std::vector<std::pair<std::string, std::string>> found;
    if (report) {
      for (const SoundPlace& place : report->archives[1].sounds) {
        found.emplace_back(place.sound.sha256, std::string(sound_state_word(place.state)));
      }
    }
    return found;
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  fs::path second;
  std::unique_ptr<AppState> app;
  const std::vector<std::byte> first_sound = awc_of_length(1500, 5);
  const std::vector<std::byte> second_sound = awc_of_length(1200, 6);
};

TEST_F(KeptFoldersTest, AnotherFolderNeitherListsNorReceivesNorErasesAFoldersSounds) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, first_sound));
  const std::string first_hash = platform::sha256_hex(text_of(first_sound));
  const std::string untouched = read_file(second_resident());

  use(second);
  EXPECT_TRUE(listed().empty()) << "the first folder's sound is not taken out of the second";
  auto put_back = put_back_sounds(*app, Archive::Resident, std::nullopt, Actor::App);
  ASSERT_TRUE(put_back) << put_back.error().message;
  EXPECT_TRUE(put_back->sounds.empty());
  EXPECT_EQ(read_file(second_resident()), untouched) << "put back all wrote into a folder the player never modded";

  // The same container of the second folder: its own record, beside the first folder's.
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, second_sound));
  const std::string second_hash = platform::sha256_hex(text_of(second_sound));
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, std::string>>{{second_hash, "inPlace"}}));

  use(game.game);
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, std::string>>{{first_hash, "inPlace"}}));
  EXPECT_TRUE(fs::is_regular_file(kept_copy_path(game.backups(), first_hash))) << "its kept copy was deleted";
  const KeptSounds now = kept();
  ASSERT_EQ(now.sounds.size(), 2u);
  EXPECT_EQ(now.sounds[0].archive_key, game.resident_file().record_key());
  EXPECT_EQ(now.sounds[1].archive_key, archive_key(second_resident()));
  EXPECT_EQ(now.sounds[0].archive, "RESIDENT.rpf") << "older versions still read the file";
}

// A record written by an older version names the archive by its file name only: it is filed under the folder
// in use when it is first read, and stays there when another folder is chosen. Nothing is deleted.
TEST_F(KeptFoldersTest, ARecordOfAnOlderVersionIsFiledUnderTheFolderInUseWhenFirstRead) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, first_sound));
  auto document = nlohmann::json::parse(read_file(sounds_file(game.backups())));
  document["sounds"][0].erase("archiveKey");
  write_file(sounds_file(game.backups()), document.dump(2));
  ASSERT_TRUE(kept().sounds[0].archive_key.empty());

  ASSERT_EQ(listed().size(), 1u);
  EXPECT_EQ(kept().sounds[0].archive_key, game.resident_file().record_key()) << "filed and written back";
  use(second);
  EXPECT_TRUE(listed().empty());
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, second_sound));
  EXPECT_EQ(kept().sounds.size(), 2u);
}

// Two containers carry the ids 77; the second holds another kept sound in place. The first sound's own
// container is changed from outside: the only carrier left holds the other sound, so the first reads "gone"
// and a put back leaves the archive and the other sound's record alone.
TEST_F(KeptFoldersTest, APutBackNeverWritesOverAnotherKeptSoundInPlace) {
  const std::vector<std::byte> carries_77 = awc_of_length(4000, 77);  // written into container 2 (ids 78)
  const std::vector<std::byte> into_77 = awc_of_length(1500, 9);      // written into container 1 (ids 77)
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 2, carries_77));
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, into_77));
  // Container 1 now carries other ids, put there from outside.
  std::string archive = read_file(game.resident);
  const std::vector<std::byte> other = awc_of_length(2000, 55);
  archive.replace(layout.unnamed_offset, other.size(), text_of(other));
  write_file(game.resident, archive);

  auto report = sounds_report(*app);
  ASSERT_TRUE(report);
  const auto& sounds = report->archives[1].sounds;
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sound_state_word(sounds[0].state), "inPlace");
  EXPECT_EQ(sound_state_word(sounds[1].state), "gone");
  EXPECT_EQ(sounds[1].reason, HELD_BY_OTHER_SOUND);

  auto put_back = put_back_sounds(*app, Archive::Resident, std::nullopt, Actor::App);
  ASSERT_TRUE(put_back) << put_back.error().message;
  ASSERT_EQ(put_back->sounds.size(), 2u);
  EXPECT_EQ(put_back->sounds[1].outcome, "gone");
  EXPECT_EQ(put_back->sounds[1].reason, HELD_BY_OTHER_SOUND);
  EXPECT_EQ(read_file(game.resident), archive);
  EXPECT_EQ(kept().sounds.size(), 2u);
  const nlohmann::json json = nlohmann::json::parse(put_back_report_to_json(*put_back).dump());
  EXPECT_EQ(json["sounds"][1]["reason"], "heldByOtherSound");
  EXPECT_FALSE(json.contains("warnings"));
}

}  // namespace
}  // namespace klangbro
