/*
 * Sends requests to a test bridge and checks status, content type and body, first for the archive
 * routes with a game present, then with none. The Routes fixture hands each test a bridge that is
 * already paired. Two flows matter most: a container read must match the bytes in the archive
 * file, and a write followed by a restore must bring that file back byte for byte. The last two
 * tests need no bridge and check the status table and the failure reply directly.
 */
#include "bridge/routes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/reply_json.h"
#include "support/awc_builder.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::BridgeOptions;
using test::get;
using test::HttpResponse;
using test::request;

using test::text_of;

using test::json_of;

// Members are built in order of declaration, so fixture must stay above token, whose initializer
// pairs through it. Each test gets a fresh object and so starts with one pairing made.
class Routes : public ::testing::Test {
 protected:
  HttpResponse paired(test::HttpRequest request) { return fixture.send_with_token(std::move(request), token); }
  // Covers the errors that come as JSON with a code word. A bad index is answered in plain text
  // and has to be checked separately.
  void expect_error(const HttpResponse& reply, unsigned status, const std::string& code) {
    EXPECT_EQ(reply.status, status) << reply.body;
    EXPECT_EQ(reply.header("content-type"), "application/json");
    EXPECT_EQ(json_of(reply)["code"], code) << reply.body;
  }
  BridgeFixture fixture;
  std::string token = fixture.pair();
};

TEST_F(Routes, StatusReportsTheGameTheArchivesAndThePairing) {
  // No token is sent, and the route still answers: paired is false for this request, while
  // anyPaired is true because the fixture has paired.
  const auto reply = fixture.send(get("/status"));
  ASSERT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "application/json");
  const auto game = (fixture.root / "game").string();
  EXPECT_EQ(reply.body, R"({"nameSv":"Klangbro för datorn","nameEn":"Klangbro for your computer","version":"0.1.0",)"
                        R"("gameFound":true,"gameFolder":)" +
                            nlohmann::json(game).dump() +
                            R"(,"archives":[{"name":"WEAPONS_PLAYER.rpf","present":true,"state":"untouched"},)"
                            R"({"name":"RESIDENT.rpf","present":true,"state":"untouched"}],)"
                            R"("paired":false,"anyPaired":true,"port":)" +
                            std::to_string(fixture.port()) + "}");
  EXPECT_TRUE(json_of(paired(get("/status")))["paired"]);
}

TEST_F(Routes, ListsBothArchivesAndReadsAContainerOfTheListedLength) {
  const auto listing = paired(get("/containers"));
  ASSERT_EQ(listing.status, 200u) << listing.body;
  const auto archives = json_of(listing);
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(archives[0]["archive"], "weaponsPlayer");
  EXPECT_EQ(archives[1]["archive"], "resident");
  const auto& containers = archives[1]["containers"];
  ASSERT_EQ(containers.size(), fixture.resident_lengths.size());

  const auto read = paired(get("/containers/resident.RPF/0"));
  ASSERT_EQ(read.status, 200u);
  EXPECT_EQ(read.header("content-type"), "application/octet-stream");
  EXPECT_EQ(read.body.size(), containers[0]["length"].get<std::uint64_t>());
  // The listed offset counts from the start of the archive file, so cutting the file there must
  // give the same bytes as the route.
  const std::string archive = fixture.read(fixture.resident());
  EXPECT_EQ(read.body, archive.substr(containers[0]["offset"].get<std::size_t>(), read.body.size()));
  // Percent-decoding leaves a blank on each side of the name; those blanks and the case of the
  // letters are ignored.
  EXPECT_EQ(paired(get("/containers/%20Resident%20/2")).body.size(), fixture.resident_lengths[2]);
}

TEST_F(Routes, RefusesBadArchiveNamesAndIndexes) {
  const auto bad_archive = paired(get("/containers/foo/0"));
  expect_error(bad_archive, 400, "BAD_ARCHIVE");
  EXPECT_EQ(json_of(bad_archive)["message"], "foo is not WEAPONS_PLAYER or RESIDENT");
  expect_error(paired(request("POST", "/restore/%20%20foo%20")), 400, "BAD_ARCHIVE");
  // The message quotes the name as it was sent, blanks included, although matching ignores them.
  EXPECT_EQ(json_of(paired(request("POST", "/restore/%20%20foo%20")))["message"],
            "  foo  is not WEAPONS_PLAYER or RESIDENT");

  // The second target has both a bad name and a bad index. The index is refused first, in plain
  // text, so BAD_ARCHIVE does not appear.
  for (const char* target : {"/containers/resident/abc", "/containers/foo/-1"}) {
    const auto bad_index = paired(get(target));
    EXPECT_EQ(bad_index.status, 400u);
    EXPECT_EQ(bad_index.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(bad_index.body.starts_with("Invalid URL: ")) << bad_index.body;
    EXPECT_NE(bad_index.body.find("u64"), std::string::npos);
  }
  // Indexes run from 0, so the number of containers is the first index past the end: with three
  // containers, 3.
  const auto beyond = paired(get("/containers/resident/" + std::to_string(fixture.resident_lengths.size())));
  expect_error(beyond, 404, "NO_SUCH_CONTAINER");
  EXPECT_EQ(json_of(beyond)["message"], "no open container number 3");
}

TEST_F(Routes, WritesAReplacementAndRestoresTheOriginal) {
  const std::string before = fixture.read(fixture.resident());
  const auto replacement = test::awc_of_length(1500, 99);
  const auto written = paired(request("PUT", "/containers/resident/1", text_of(replacement)));
  ASSERT_EQ(written.status, 200u) << written.body;
  const auto report = json_of(written);
  EXPECT_EQ(report["archive"], "RESIDENT.rpf");
  EXPECT_EQ(report["index"], 1);
  EXPECT_EQ(report["written"], 1500);
  EXPECT_EQ(report["oldLength"], fixture.resident_lengths[1]);
  // The replacement is shorter than the container, and the old bytes past the 1500 written are
  // reported as zeroed.
  EXPECT_EQ(report["zeroed"], fixture.resident_lengths[1] - 1500);
  // The first write takes the copy of the original that the restore below depends on.
  EXPECT_TRUE(report["originalTakenNow"]);
  EXPECT_EQ(report["state"], "changed");
  // Position 1 is just after the opening brace, so archive must be the first key.
  EXPECT_EQ(written.body.find("\"archive\""), 1u);
  EXPECT_NE(fixture.read(fixture.resident()), before);

  const auto log = json_of(paired(get("/log")));
  ASSERT_EQ(log.size(), 2u);
  // The newest entry stands first: the patch is at 0 here, and after the restore below that entry
  // is at 0 instead.
  EXPECT_EQ(log[0]["kind"], "patch");
  EXPECT_EQ(log[0]["by"], "site");

  const auto restored = paired(request("POST", "/restore/RESIDENT"));
  ASSERT_EQ(restored.status, 200u) << restored.body;
  const auto result = json_of(restored);
  EXPECT_EQ(restored.body.substr(0, 11), R"({"archive":)");
  EXPECT_TRUE(result["verified"]);
  EXPECT_EQ(fixture.read(fixture.resident()), before);
  EXPECT_EQ(json_of(paired(get("/log")))[0]["kind"], "restore");
}

TEST_F(Routes, RefusesReplacementsThatDoNotFit) {
  const std::string before = fixture.read(fixture.resident());
  // Container 0 holds 2000 bytes, so 2100 is 100 too many, and the reply gives both the excess and
  // the limit.
  const auto too_long = paired(request("PUT", "/containers/resident/0", text_of(test::awc_of_length(2100))));
  expect_error(too_long, 413, "TOO_LONG");
  EXPECT_EQ(json_of(too_long)["extra"], 100);
  EXPECT_EQ(json_of(too_long)["max"], 2000);
  // 500 bytes would fit, so this refusal is about the content, not the length.
  expect_error(paired(request("PUT", "/containers/resident/0", std::string(500, 'x'))), 400, "NOT_AWC");
  expect_error(paired(request("PUT", "/containers/resident/9", text_of(test::awc_of_length(100)))), 404,
               "NO_SUCH_CONTAINER");
  expect_error(paired(request("PUT", "/containers/bar/0", text_of(test::awc_of_length(100)))), 400, "BAD_ARCHIVE");
  // One comparison after all the refusals shows that none of them touched the archive.
  EXPECT_EQ(fixture.read(fixture.resident()), before);
}

TEST_F(Routes, RestoreBeforeAnyWriteHasNoOriginal) {
  // The original is kept at the first write, so before one there is nothing to bring back.
  expect_error(paired(request("POST", "/restore/resident")), 404, "NO_ORIGINAL");
}

// Nothing of the program's lies where the archive was: it is missing, and the reply names where.
TEST_F(Routes, RestoringAMissingArchiveNeverWrittenSaysItIsMissing) {
  std::filesystem::remove(fixture.weapons());
  const auto reply = paired(request("POST", "/restore/weapons_player"));
  expect_error(reply, 404, "ARCHIVE_MISSING");
  const auto error = json_of(reply);
  EXPECT_EQ(error["facts"]["path"].get<std::string>() + " is missing", error["message"]);
  EXPECT_NE(error["message"].get<std::string>().find("WEAPONS_PLAYER.rpf"), std::string::npos);
  // A refused restore must not leave a new file where the archive was.
  EXPECT_FALSE(std::filesystem::exists(fixture.weapons()));
}

TEST_F(Routes, ReportsAMissingArchive) {
  std::filesystem::remove(fixture.weapons());
  expect_error(paired(get("/containers/weapons_player/0")), 404, "ARCHIVE_MISSING");
}

TEST(RoutesWithoutGame, SayThatNoGameIsKnown) {
  BridgeFixture fixture(BridgeOptions{.with_game = false, .remembered_port = std::nullopt, .start = true});
  // Pairing works without a game, so the 409 replies below cannot come from a missing token.
  const std::string token = fixture.pair();
  const auto status = nlohmann::json::parse(fixture.send(get("/status")).body);
  EXPECT_FALSE(status["gameFound"]);
  EXPECT_TRUE(status["gameFolder"].is_null());
  EXPECT_EQ(fixture.send_with_token(get("/log"), token).body, "[]");
  // These requests reach into an archive and need a game. The status, log and container list still
  // answer without one, with null, empty or not present in place of the data.
  const test::HttpRequest needing_game[] = {
      get("/containers/resident/0"),
      request("PUT", "/containers/resident/0", text_of(test::awc_of_length(100))),
      request("POST", "/restore/resident"),
  };
  for (const auto& req : needing_game) {
    const auto reply = fixture.send_with_token(req, token);
    EXPECT_EQ(reply.status, 409u) << req.method << " " << req.target;
    EXPECT_EQ(nlohmann::json::parse(reply.body)["code"], "NO_GAME");
  }
  const auto listing = nlohmann::json::parse(fixture.send_with_token(get("/containers"), token).body);
  EXPECT_FALSE(listing[1]["present"]);
}

TEST(ErrorStatus, MapsEveryCodeToItsStatus) {
  using enum ErrorCode;
  // The pairs are spelled out by hand, so a changed mapping for one of these codes fails here with
  // its code word printed.
  const std::pair<ErrorCode, unsigned> cases[] = {
      {BadArchive, 400},       {NotAwc, 400},         {NotGameFolder, 400},
      {Unpaired, 401},         {Origin, 403},         {WrongCode, 403},
      {NoOriginal, 404},       {ArchiveMissing, 404}, {OriginalMissing, 404},
      {NoSuchContainer, 404},  {NoGame, 409},         {TooLong, 413},
      {OriginalTampered, 500}, {VerifyFailed, 500},   {Io, 500},
      {ArchiveReplaced, 409},  {PartlyWritten, 500},  {PairingBusy, 429},
  };
  for (const auto& [code, status] : cases) EXPECT_EQ(http_status_for(code), status) << code_word(code);
}

TEST(TaskFailure, BecomesAnIoErrorWithTheTaskText) {
  const Reply reply = task_failure_reply("the task was cut off");
  EXPECT_EQ(reply.status, 500u);
  EXPECT_EQ(reply.body, R"({"code":"IO","message":"the task was cut off"})");
}

}  // namespace
}  // namespace klangbro
