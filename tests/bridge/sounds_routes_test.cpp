// The site sees the kept sounds and puts them back after a game update, through the bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/reply_json.h"
#include "core/writes/dated_backup.h"
#include "platform/files.h"
#include "support/awc_builder.h"
#include "support/game_fixture.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

using test::awc_of_length;
using test::get;
using test::HttpResponse;
using test::request;

using test::json_of;
using test::text_of;

// RESIDENT's containers carry the ids 70 (2000 bytes), 71 (3000) and 72 (5000).
class SoundRoutes : public ::testing::Test {
 protected:
  HttpResponse paired(test::HttpRequest request) { return fixture.send_with_token(std::move(request), token); }

  // Goes through the bridge's own PUT, so the program keeps a copy of the sound and records it;
  // the tests below rely on that copy.
  void write_sound(std::uint64_t index, const std::vector<std::byte>& sound) {
    const auto reply = paired(request("PUT", "/containers/resident/" + std::to_string(index), text_of(sound)));
    ASSERT_EQ(reply.status, 200u) << reply.body;
  }

  // The states come in the order of the reply, with the sound written last at the end, so a
  // put-back can change the order as well as a state.
  std::vector<std::string> resident_states() {
    const auto reply = paired(get("/sounds"));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    // Held in a variable, so the loop below walks a part of an object that outlives it.
    const nlohmann::json listed = json_of(reply);
    std::vector<std::string> states;
    for (const auto& sound : listed["archives"][1]["sounds"]) states.push_back(sound["state"]);
    return states;
  }

  // The update moves every container: a new one first, then 72 shortened to 4000 bytes, 71, and 70 last.
  struct Update {
    // Read back from disk after the update; the backup made by a put-back has to equal it.
    std::string bytes;
    std::uint64_t offset_70 = 0;
  };
  // Written straight over the archive, without the program being told. The containers become 80 at
  // index 0, 72 at 1, 71 at 2 and 70 at 3, so the old index of a kept sound no longer leads to its
  // container; the stream ids do.
  Update install_update() {
    test::ArchiveBuilder updated(7 * test::BLOCK, test::ArchiveBuilder::Filler::Noise);
    updated.append(awc_of_length(2500, 80), 1);
    updated.append(awc_of_length(4000, 72), 1);
    updated.append(awc_of_length(3000, 71), 2);
    const std::uint64_t offset_70 = updated.append(awc_of_length(2000, 70), 1);
    updated.resize(test::round_up_block(updated.size()) + 3 * test::BLOCK);
    updated.write_to(fixture.resident());
    return Update{fixture.read(fixture.resident()), offset_70};
  }

  test::BridgeFixture fixture;
  std::string token = fixture.pair();
  const std::vector<std::byte> fits = awc_of_length(1800, 5);     // into 70
  // Fits the 5000 bytes that 72 has at first, but is 500 too long for the 4000 it has after the
  // update.
  const std::vector<std::byte> too_big = awc_of_length(4500, 6);  // into 72
};

TEST_F(SoundRoutes, AfterAGameUpdatePutBackAllWritesWhatFitsIntoItsNewPlaceAndReportsTheRest) {
  write_sound(0, fits);
  write_sound(2, too_big);
  EXPECT_EQ(resident_states(), (std::vector<std::string>{"inPlace", "inPlace"}));

  const Update update = install_update();
  const auto listed = json_of(paired(get("/sounds")))["archives"][1]["sounds"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["streamIds"], nlohmann::json::array({70}));
  // The container of 70 is there with room enough, but it holds the game's own sound again.
  EXPECT_EQ(listed[0]["state"], "takenOut");
  EXPECT_EQ(listed[0]["index"], 3);
  EXPECT_EQ(listed[0]["room"], 2000);
  EXPECT_EQ(listed[0]["by"], "site");
  EXPECT_EQ(listed[1]["state"], "noRoom");
  EXPECT_EQ(listed[1]["room"], 4000);

  // Without a body the request covers all kept sounds of the archive. One that does not fit does
  // not fail the request: the status is 200 and each result carries its own outcome.
  const auto put_back = paired(request("POST", "/sounds/resident/put-back"));
  ASSERT_EQ(put_back.status, 200u) << put_back.body;
  const auto results = json_of(put_back)["sounds"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["outcome"], "putBack");
  EXPECT_EQ(results[0]["error"], nullptr);
  EXPECT_EQ(results[1]["outcome"], "noRoom");
  EXPECT_EQ(results[1]["report"], nullptr);

  // Only the slot of 70 changed: the sound, then zeros to its end.
  std::string expected = update.bytes;
  // 1800 bytes of sound and 200 zeros replace exactly 2000 bytes, so everything after the slot
  // keeps its offset and the whole file can be compared.
  expected.replace(update.offset_70, 2000, text_of(fits) + std::string(2000 - fits.size(), '\0'));
  EXPECT_EQ(fixture.read(fixture.resident()), expected);

  const std::string backup = results[0]["report"]["backup"];
  // The backup holds the updated archive as it was just before the put-back, not the one from
  // before the update.
  EXPECT_EQ(fixture.read(platform::path_from_text(backup)), update.bytes);
  const auto newest = json_of(paired(get("/log")))[0];
  EXPECT_EQ(newest["kind"], "patch");
  EXPECT_EQ(newest["index"], 3);
  EXPECT_EQ(newest["by"], "site");
  EXPECT_EQ(newest["backup"], backup);
  EXPECT_EQ(resident_states(), (std::vector<std::string>{"noRoom", "inPlace"}));  // newest write listed last
}

TEST_F(SoundRoutes, PutsBackOneSoundNamedInTheBody) {
  write_sound(0, fits);
  write_sound(1, awc_of_length(2500, 7));
  install_update();

  auto one = request("POST", "/sounds/resident/put-back", R"({"streamIds":[71]})");
  // The body has to be announced as JSON; text/plain gets 415 in the test below.
  one.header("Content-Type", "application/json");
  const auto reply = paired(one);
  ASSERT_EQ(reply.status, 200u) << reply.body;
  const auto results = json_of(reply)["sounds"];
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["streamIds"], nlohmann::json::array({71}));
  EXPECT_EQ(results[0]["outcome"], "putBack");
  // 70 is left alone although it would fit too, with 1800 bytes for a room of 2000.
  EXPECT_EQ(resident_states(), (std::vector<std::string>{"takenOut", "inPlace"}));
}

TEST_F(SoundRoutes, RefusesWhatItCannotReadAndAnyoneUnpaired) {
  // Only the sound for 70 is kept, so the case that names 71 is well formed and still matches
  // nothing.
  write_sound(0, fits);
  // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold, so that body is valid
  // JSON and is refused for its value with 422.
  const struct {
    const char* what;
    const char* body;
    const char* content_type;
    unsigned status;
    const char* code;  // JSON error code, or "" for a plain-text refusal
  } cases[] = {
      {"body not announced as JSON", R"({"streamIds":[70]})", "text/plain", 415, ""},
      {"not JSON", "{streamIds", "application/json", 400, ""},
      {"ids not a list", R"({"streamIds":70})", "application/json", 422, ""},
      {"an id too large", R"({"streamIds":[4294967296]})", "application/json", 422, ""},
      {"no kept sound with the ids", R"({"streamIds":[71]})", "application/json", 404, "NO_SUCH_SOUND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto asked = request("POST", "/sounds/resident/put-back", c.body);
    asked.header("Content-Type", c.content_type);
    const auto reply = paired(asked);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    // The plain-text refusals are checked by status alone, since their bodies are not JSON to
    // parse.
    if (*c.code != '\0') {
      EXPECT_EQ(json_of(reply)["code"], c.code);
    }
  }
  EXPECT_EQ(paired(request("POST", "/sounds/foo/put-back")).status, 400u);
  // send() adds no token, unlike paired(), so both routes have to answer 401 before they look at
  // any sound.
  EXPECT_EQ(fixture.send(get("/sounds")).status, 401u);
  EXPECT_EQ(fixture.send(request("POST", "/sounds/resident/put-back")).status, 401u);
  EXPECT_EQ(resident_states(), (std::vector<std::string>{"inPlace"}));
}

}  // namespace
}  // namespace klangbro
