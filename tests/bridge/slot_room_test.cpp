// A slot keeps the room of the game's container after a shorter sound, over the bridge and real files.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/reply_json.h"
#include "support/awc_builder.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

using test::ArchiveBuilder;
using test::BLOCK;
using test::HttpResponse;
using test::request;

// The two lengths lie 10,000 bytes apart, so writing the shorter sound into the game's slot has to
// report exactly that many zeroed bytes.
constexpr std::uint64_t GAME_LENGTH = 40'060;
constexpr std::uint64_t SHORT_LENGTH = 30'060;

using test::text_of;

using test::json_of;

// Each test starts from a freshly written resident archive with three containers and works on the
// middle one. The constructor body runs after the member initialisers, so the bridge is already
// paired when the archive is laid down, and the offsets and original bytes belong to that file.
class SlotRoom : public ::testing::Test {
 protected:
  SlotRoom() {
    // The game's 40,060-byte container with another container at the very next boundary after it, and noise
    // everywhere else: a zero fill that ran one byte too far would show.
    ArchiveBuilder archive(4 * BLOCK, ArchiveBuilder::Filler::Noise);
    archive.append(test::awc_of_length(2000, 70), 1);
    slot_offset = archive.append(game_container, 1);
    next_offset = archive.append(test::awc_of_length(5000, 72));
    archive.resize(test::round_up_block(archive.size()) + 4 * BLOCK);
    archive.write_to(fixture.resident());
    original = fixture.read(fixture.resident());
  }

  HttpResponse put(const std::vector<std::byte>& bytes) {
    return fixture.send_with_token(request("PUT", "/containers/resident/1", text_of(bytes)), token);
  }

  nlohmann::ordered_json slot_listing() {
    const auto listed = fixture.send_with_token(test::get("/containers"), token);
    EXPECT_EQ(listed.status, 200u) << listed.body;
    // ordered_json keeps the keys as the reply sends them, while plain json sorts them by name;
    // the check on the last key needs the order of the reply. The first index picks the resident
    // archive, the second the slot in the middle.
    const auto slot = nlohmann::ordered_json::parse(listed.body)[1]["containers"][1];
    EXPECT_EQ((--slot.end()).key(), "room") << "added after every other key";
    return slot;
  }

  // The room and the present length are separate numbers. With 40,061 bytes given to a slot that
  // holds 30,060 and has room for 40,060, max is 40,060, old is 30,060, and extra and over are
  // both 1.
  void expect_refused_with_room(const HttpResponse& reply, std::uint64_t given, std::uint64_t old_length,
                                std::uint64_t room) {
    ASSERT_EQ(reply.status, 413u) << reply.body;
    const auto error = json_of(reply);
    EXPECT_EQ(error["code"], "TOO_LONG");
    EXPECT_EQ(error["max"], room);
    EXPECT_EQ(error["extra"], given - room);
    EXPECT_NE(error["message"].get<std::string>().find("the room in the slot " + std::to_string(room)),
              std::string::npos)
        << error["message"];
    EXPECT_EQ(error["facts"],
              (nlohmann::json{{"given", given}, {"old", old_length}, {"over", given - room}, {"room", room}}));
  }

  // Everything outside the slot's room is as the game had it.
  void expect_only_the_slot_changed() {
    const std::string now = fixture.read(fixture.resident());
    // Equal sizes come first, since substr throws when its start lies past the end of the string.
    ASSERT_EQ(now.size(), original.size());
    EXPECT_EQ(now.substr(0, slot_offset), original.substr(0, slot_offset));
    EXPECT_EQ(now.substr(slot_offset + GAME_LENGTH), original.substr(slot_offset + GAME_LENGTH));
  }

  void poke(std::uint64_t offset, char byte) {
    // Opened for reading and writing together, because out alone would empty the archive before
    // the one byte is written.
    std::fstream file(fixture.resident(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(byte);
  }

  test::BridgeFixture fixture;
  // Declared after fixture, since members are initialised in this order and pair() needs the
  // fixture to exist.
  std::string token = fixture.pair();
  std::vector<std::byte> game_container = test::awc_of_length(GAME_LENGTH, 71);
  std::vector<std::byte> short_sound = test::awc_of_length(SHORT_LENGTH, 99);
  std::uint64_t slot_offset = 0;
  std::uint64_t next_offset = 0;
  std::string original;
};

TEST_F(SlotRoom, TheGamesOwnContainerFitsAgainAfterAShorterSound) {
  EXPECT_EQ(slot_listing()["room"], GAME_LENGTH) << "nothing of the program's: the room is the length";

  const auto shorter = put(short_sound);
  ASSERT_EQ(shorter.status, 200u) << shorter.body;
  EXPECT_EQ(json_of(shorter)["zeroed"], GAME_LENGTH - SHORT_LENGTH);
  const auto listed = slot_listing();
  EXPECT_EQ(listed["length"], SHORT_LENGTH);
  // Capacity follows the sound now in the slot; room follows the container the game had there.
  EXPECT_EQ(listed["capacity"], test::round_up_block(SHORT_LENGTH));
  EXPECT_EQ(listed["room"], GAME_LENGTH);
  expect_refused_with_room(put(test::awc_of_length(GAME_LENGTH + 1, 99)), GAME_LENGTH + 1, SHORT_LENGTH, GAME_LENGTH);

  const auto back = put(game_container);
  ASSERT_EQ(back.status, 200u) << back.body;
  EXPECT_EQ(json_of(back)["oldLength"], SHORT_LENGTH);
  EXPECT_EQ(json_of(back)["zeroed"], 0);
  EXPECT_EQ(fixture.read(fixture.resident()), original) << "the archive is the game's byte for byte";
  EXPECT_EQ(json_of(back)["state"], "original");
  const auto sounds = json_of(fixture.send_with_token(test::get("/sounds"), token));
  EXPECT_TRUE(sounds["archives"][1]["sounds"].empty()) << "the game's own container is no sound of the player's";

  expect_refused_with_room(put(test::awc_of_length(GAME_LENGTH + 1, 99)), GAME_LENGTH + 1, GAME_LENGTH, GAME_LENGTH);
  EXPECT_EQ(fixture.read(fixture.resident()), original);
}

TEST_F(SlotRoom, ASecondShorterSoundKeepsTheGamesRoom) {
  ASSERT_EQ(put(short_sound).status, 200u);
  const auto shorter_still = put(test::awc_of_length(24'000, 98));
  ASSERT_EQ(shorter_still.status, 200u) << shorter_still.body;
  // The fill runs to the end of the game's room: 40,060 - 24,000 = 16,060 bytes. Counted from the
  // end of the first sound it would be only 6,060.
  EXPECT_EQ(json_of(shorter_still)["zeroed"], GAME_LENGTH - 24'000);
  EXPECT_EQ(slot_listing()["room"], GAME_LENGTH);
  expect_only_the_slot_changed();
  ASSERT_EQ(put(game_container).status, 200u);
  EXPECT_EQ(fixture.read(fixture.resident()), original);
}

TEST_F(SlotRoom, AZeroFillChangedFromOutsideGivesBackOnlyThePresentLength) {
  ASSERT_EQ(put(short_sound).status, 200u);
  // Byte 35,000 lies inside the zero fill, which runs from 30,060 up to 40,060, so the tail no
  // longer holds only zeros and the room shrinks to the sound's own length.
  poke(slot_offset + 35'000, '\x01');
  const std::string changed = fixture.read(fixture.resident());

  EXPECT_EQ(slot_listing()["room"], SHORT_LENGTH);
  expect_refused_with_room(put(game_container), GAME_LENGTH, SHORT_LENGTH, SHORT_LENGTH);
  EXPECT_EQ(fixture.read(fixture.resident()), changed);
  // What fits the present length is still written, and its zero fill stops there.
  ASSERT_EQ(put(test::awc_of_length(SHORT_LENGTH, 97)).status, 200u);
  // The poked byte lies past the written length and has to survive.
  EXPECT_EQ(fixture.read(fixture.resident()).substr(slot_offset + SHORT_LENGTH),
            changed.substr(slot_offset + SHORT_LENGTH));
}

// A record that claims more room than lies before the next container (edited by hand, or of another game
// version) never lets the zero fill reach into it: the zeros it claims are not there.
TEST_F(SlotRoom, ARecordedSlotReachingIntoTheNextContainerGivesNoRoom) {
  ASSERT_EQ(put(short_sound).status, 200u);
  const auto sounds_file = fixture.app->backups_folder / "sounds.json";
  auto sounds = nlohmann::json::parse(fixture.read(sounds_file));
  ASSERT_EQ(sounds["sounds"].size(), 1u);
  // The claimed slot now ends 600 bytes past the start of the next container, so the claim fails
  // and the room falls back to the present 30,060.
  sounds["sounds"][0]["slotLength"] = next_offset - slot_offset + 600;
  // The temporary stream closes at the end of the statement, so the whole record is on disk before
  // the next request.
  std::ofstream(sounds_file, std::ios::trunc) << sounds.dump();

  EXPECT_EQ(slot_listing()["room"], SHORT_LENGTH);
  expect_refused_with_room(put(game_container), GAME_LENGTH, SHORT_LENGTH, SHORT_LENGTH);
  const auto next = fixture.send_with_token(test::get("/containers"), token);
  EXPECT_EQ(json_of(next)[1]["containers"][2]["offset"], next_offset);
  EXPECT_EQ(json_of(next)[1]["containers"][2]["length"], 5000);
}

}  // namespace
}  // namespace klangbro
