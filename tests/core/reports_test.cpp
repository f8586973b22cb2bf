#include "core/reports/reports.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "platform/files.h"
#include "support/system_files.h"
#include "support/json_text.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::write_file;

class ReportsTest : public ::testing::Test {
 protected:
  test::GameFixture game;
};

TEST_F(ReportsTest, StatusWithoutAGameReportsBothArchivesMissing) {
  fs::remove_all(game.game);
  const auto app = game.make_app();
  const auto json = status_to_json(build_status(*app));
  const std::string missing =
      R"("path":"","present":false,"state":"missing","original":null,"backups":[],"size":null,"modifiedUs":null})";
  EXPECT_EQ(json.dump(),
            R"({"nameSv":"Klangbro för datorn","nameEn":"Klangbro for your computer","version":"0.1.0",)"
            R"("gameFolder":null,"gameFound":false,"gameFolderChosen":false,"foundFolder":null,"archives":[)"
            R"({"archive":"weaponsPlayer","name":"WEAPONS_PLAYER.rpf",)" +
                missing + R"(,{"archive":"resident","name":"RESIDENT.rpf",)" + missing +
                R"(],"language":null,"dataDir":")" + test::json_inner(game.root.path() / "data") +
                R"(","backupsDir":")" + test::json_inner(game.backups()) + R"("})");
}

TEST_F(ReportsTest, StatusTellsAChosenFolderFromAFoundOne) {
  game.write_resident();
  const auto found = build_status(*game.make_app());
  EXPECT_FALSE(found.game_folder_chosen);
  const auto found_json = status_to_json(found);
  EXPECT_EQ(found_json.back(), "default") << "the place of the search that found it, as the last key";
  EXPECT_EQ(found_json["foundThrough"], "default");
  const auto chosen = build_status(*game.make_app(game.game));
  EXPECT_TRUE(chosen.game_found);
  EXPECT_TRUE(chosen.game_folder_chosen);
  EXPECT_EQ(chosen.game_folder, game.game.string());
  EXPECT_EQ(chosen.found_folder, std::nullopt) << "the search finds the chosen folder itself";
  EXPECT_EQ(status_to_json(chosen)["foundThrough"], "chosen") << "also where the search would find it too";
}

TEST_F(ReportsTest, StatusNamesTheFolderTheSearchFindsBesideAChosenOne) {
  game.write_resident();
  const fs::path other = game.root.path() / "other game";
  fs::create_directories(other / "x64" / "audio" / "sfx");
  fs::copy_file(game.resident, other / "x64" / "audio" / "sfx" / "RESIDENT.rpf");
  const auto status = build_status(*game.make_app(other));
  EXPECT_TRUE(status.game_folder_chosen);
  EXPECT_EQ(status.found_folder, game.game.string());
  EXPECT_FALSE(build_status(*game.make_app()).found_folder) << "nothing chosen, nothing else to offer";
}

TEST_F(ReportsTest, StatusCarriesTheArchivesSizeAndTimeSoTheWindowSeesEveryWrite) {
  game.write_resident();
  const auto app = game.make_app();
  const auto stamp = platform::file_stamp(game.resident).value();
  const auto resident = status_to_json(build_status(*app))["archives"][1];
  EXPECT_EQ(resident["size"], stamp.size);
  EXPECT_EQ(resident["modifiedUs"], stamp.modified_ns / 1000);
  EXPECT_TRUE(status_to_json(build_status(*app))["archives"][0]["size"].is_null()) << "absent archive";
}

TEST_F(ReportsTest, StatusShowsStateRecordAndBackupsNewestFirst) {
  game.write_resident();
  const auto app = game.make_app();
  app->change_settings([](Settings& s) { s.language = "sv"; });
  auto first = replace_container(*app, Archive::Resident, 1, awc_of_length(200, 5));
  auto second = replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5));
  ASSERT_TRUE(first && second);

  const auto status = build_status(*app);
  EXPECT_EQ(status.language, "sv");
  const ArchiveStatus& weapons = status.archives[0];
  EXPECT_FALSE(weapons.present);
  EXPECT_EQ(weapons.state, ArchiveState::Missing);
  EXPECT_EQ(weapons.path, game.weapons.string());
  const ArchiveStatus& resident = status.archives[1];
  EXPECT_TRUE(resident.present);
  EXPECT_EQ(resident.state, ArchiveState::Changed);
  EXPECT_EQ(resident.original, find_record(test::system_files(), game.backups(), game.resident_file()));
  EXPECT_EQ(resident.backups, (std::vector<std::string>{second->backup, first->backup}));
  const auto json = status_to_json(status)["archives"][1];
  EXPECT_EQ(json["original"].dump(), record_to_json(*resident.original).dump());
  EXPECT_EQ(json["backups"][0], second->backup);
}

TEST_F(ReportsTest, StatusKeepsTheRecordOfADeletedArchive) {
  game.write_resident();
  write_file(game.weapons, "keeps the folder a game folder");
  const auto app = game.make_app();
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  fs::remove(game.resident);
  const auto resident = build_status(*app).archives[1];
  EXPECT_FALSE(resident.present);
  EXPECT_EQ(resident.state, ArchiveState::Missing);
  EXPECT_TRUE(resident.original);
}

// Only an archive of another length than its recorded original asks for the forced restore.
TEST_F(ReportsTest, StatusSaysWhenAnArchiveWasReplacedFromOutside) {
  game.write_resident();
  write_file(game.weapons, "keeps the folder a game folder");
  const auto app = game.make_app();
  const auto replaced_word = [&] { return status_to_json(build_status(*app))["archives"][1].contains("replaced"); };
  EXPECT_FALSE(replaced_word()) << "no original recorded";
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  EXPECT_FALSE(replaced_word()) << "written by the program, same length";
  const std::string written = read_file(game.resident);
  write_file(game.resident, written + std::string(512, 'u'));
  const auto status = build_status(*app);
  EXPECT_TRUE(status.archives[1].replaced);
  const auto json = status_to_json(status)["archives"][1];
  EXPECT_EQ(json["replaced"], true);
  EXPECT_EQ((--json.end()).key(), "replaced");
  fs::remove(game.resident);
  EXPECT_FALSE(replaced_word()) << "a missing archive is missing, not replaced";
}

TEST_F(ReportsTest, ListingsNameContainersAndListTheUnreachable) {
  const auto layout = game.write_resident();
  const auto app = game.make_app();
  auto all = listings(*app);
  ASSERT_TRUE(all) << all.error().message;
  const auto json = listings_to_json(*all);
  ASSERT_EQ(json.size(), 2u);

  EXPECT_EQ(json[0]["present"], false);
  EXPECT_EQ(json[0]["state"], "missing");
  EXPECT_EQ(json[0]["containers"].size(), 0u);
  EXPECT_EQ(json[0]["unreachable"].size(), 22u);

  const auto& resident = json[1];
  EXPECT_EQ(resident["archive"], "resident");
  EXPECT_EQ(resident["present"], true);
  EXPECT_EQ(resident["state"], "untouched");
  ASSERT_EQ(resident["containers"].size(), 3u);
  EXPECT_EQ(
      resident["containers"][0].dump(),
      R"({"index":0,"offset":0,"length":)" + std::to_string(layout.named.size()) + R"(,"capacity":)" +
          std::to_string(test::round_up_block(layout.named.size())) +
          R"(,"streams":1,"sampleRate":48000,"seconds":1.0,"file":"collision.awc",)"
          R"("nameSv":"Kulträffar och kollisioner","nameEn":"Bullet hits and collisions","certainty":"id","room":)" +
          std::to_string(layout.named.size()) + "}");
  EXPECT_EQ(resident["containers"][1].dump(),
            R"({"index":1,"offset":)" + std::to_string(layout.unnamed_offset) +
                R"(,"length":2000,"capacity":2048,"streams":1,"sampleRate":null,"seconds":0.0,"file":null,)"
                R"("nameSv":null,"nameEn":null,"certainty":"unknown","room":2000})");
  EXPECT_EQ(resident["unreachable"].size(), 15u);
  EXPECT_EQ(resident["unreachable"][0].dump(),
            R"({"file":"weapons.awc","nameSv":"Vapen, gemensamma ljud","nameEn":"Weapons, shared sounds"})");
  for (const auto& known : resident["unreachable"]) EXPECT_NE(known["file"], "collision.awc");
}

TEST_F(ReportsTest, ListingsWithoutAGameListEveryKnownContainerUnreachable) {
  fs::remove_all(game.game);
  const auto app = game.make_app();
  auto all = listings(*app);
  ASSERT_TRUE(all);
  const std::string head =
      R"({"archive":"resident","name":"RESIDENT.rpf","present":false,"state":"missing","containers":[],)";
  EXPECT_EQ(listing_to_json((*all)[1]).dump().substr(0, head.size()), head);
  EXPECT_EQ((*all)[1].unreachable.size(), 16u);
}

}  // namespace
}  // namespace klangbro
