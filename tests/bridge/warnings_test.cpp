// Replies that say what did not happen: a write whose sound cannot be kept, a pairing that cannot be saved.
// Every reply without a warning stays as it was, with no "warnings" key.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "support/awc_builder.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

using test::awc_of_length;
using test::request;
using test::text_of;

TEST(BridgeWarnings, AWriteWhoseSoundCannotBeKeptAnswers200AndSaysSo) {
  test::BridgeFixture fixture;
  const std::string token = fixture.pair();
  const std::string sound = text_of(awc_of_length(1800, 5));
  auto reply = fixture.send_with_token(request("PUT", "/containers/resident/0", sound), token);
  ASSERT_EQ(reply.status, 200u) << reply.body;
  EXPECT_FALSE(nlohmann::json::parse(reply.body).contains("warnings")) << reply.body;

  // A file where the folder of the kept copies goes: the store cannot be used.
  std::filesystem::remove_all(fixture.app->backups_folder / "sounds");
  test::write_file(fixture.app->backups_folder / "sounds", "in the way");
  const std::string other = text_of(awc_of_length(1700, 6));
  reply = fixture.send_with_token(request("PUT", "/containers/resident/1", other), token);
  ASSERT_EQ(reply.status, 200u) << reply.body;
  const nlohmann::json json = nlohmann::json::parse(reply.body);
  EXPECT_EQ(json["state"], "changed");
  ASSERT_EQ(json["warnings"].size(), 1u) << reply.body;
  EXPECT_EQ(json["warnings"][0]["code"], "SOUND_NOT_KEPT");
  EXPECT_NE(json["warnings"][0]["message"].get<std::string>().find("could not be kept"), std::string::npos);
  EXPECT_EQ(fixture.read(fixture.resident()).find(other) != std::string::npos, true) << "the sound was written";
}

TEST(BridgeWarnings, APairingWhoseTokenCannotBeSavedSaysItLastsUntilTheProgramEnds) {
  test::BridgeFixture fixture;
  // A folder where settings.json's temporary file goes: the settings cannot be written (Linux refuses to open
  // it for writing, Windows answers "access denied").
  std::filesystem::path in_the_way = fixture.app->settings_path;
  in_the_way += ".tmp";
  std::error_code planted;
  ASSERT_TRUE(std::filesystem::create_directories(in_the_way, planted)) << planted.message();
  const auto reply = fixture.send(request("POST", "/pair", R"({"code":")" + fixture.current_code() + R"("})")
                                      .header("Content-Type", "application/json"));
  ASSERT_EQ(reply.status, 200u) << reply.body;
  const nlohmann::json json = nlohmann::json::parse(reply.body);
  EXPECT_TRUE(json["token"].is_string());
  ASSERT_EQ(json["warnings"].size(), 1u) << reply.body;
  EXPECT_EQ(json["warnings"][0]["code"], "PAIRING_NOT_SAVED");
  // The token works for as long as the program runs.
  EXPECT_EQ(fixture.send_with_token(test::get("/containers"), json["token"]).status, 200u);
}

}  // namespace
}  // namespace klangbro
