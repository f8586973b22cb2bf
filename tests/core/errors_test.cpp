/*
 * Pins what callers see of a failure: its code, its English message and the JSON made from both.
 * Each test builds errors through the errors:: factories, compares code and message with literal
 * text, then passes the error through error_to_json and looks at the keys, their order and the
 * facts. The tests share no state and touch no game folder, since the paths are only text to be
 * worded. A changed word, fact name or key order therefore fails here.
 */
#include "core/base/errors.h"
#include "core/base/error_json.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/error_words.h"

namespace klangbro {
namespace {

TEST(CoreError, TooLongNamesTheRoomAndCarriesItsNumbersInTheMessageAndTheJson) {
  // The arguments are the given size, the old container's length and the room in the slot. The
  // excess counts from the room and not from the old length: 41000 - 40060 = 940, where the old
  // length would give 10940.
  const CoreError error = errors::too_long(41000, 30060, 40060);
  EXPECT_EQ(error.code, "TOO_LONG");
  EXPECT_EQ(error.message,
            "the replacement is 41000 bytes, the room in the slot 40060 (the old container 30060): 940 bytes too many");
  // Comparing the whole dump also pins the key order, which is not alphabetical: code, message,
  // extra, max, facts. The excess and the room appear twice, as extra and max at the top level and
  // as over and room within the facts.
  EXPECT_EQ(error_to_json(error).dump(),
            R"({"code":"TOO_LONG","message":"the replacement is 41000 bytes, the room in the slot 40060 )"
            R"((the old container 30060): 940 bytes too many","extra":940,"max":40060,)"
            R"("facts":{"given":41000,"old":30060,"over":940,"room":40060}})");
}

TEST(CoreError, MessagesFollowTheirTemplates) {
  // Two different digests of 64 characters, the length of a SHA-256 in hex, so that swapping the
  // recorded and the found one would show in the message.
  const std::string digest_a(64, 'a'), digest_b(64, 'b');
  // The code can be a view because it points at a literal. The message has to own its text: the
  // digest cases join temporary strings, and a view of those would dangle once the array is built.
  const std::pair<CoreError, std::pair<std::string_view, std::string>> cases[] = {
      {errors::no_game(), {"NO_GAME", "the game folder was not found"}},
      {errors::not_game_folder("/games/gta"),
       {"NOT_GAME_FOLDER", "/games/gta holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf"}},
      {errors::archive_missing("/g/x64/audio/sfx/RESIDENT.rpf"),
       {"ARCHIVE_MISSING", "/g/x64/audio/sfx/RESIDENT.rpf is missing"}},
      {errors::bad_archive("  foo "), {"BAD_ARCHIVE", "  foo  is not WEAPONS_PLAYER or RESIDENT"}},
      {errors::no_such_container(7), {"NO_SUCH_CONTAINER", "no open container number 7"}},
      {errors::not_awc(), {"NOT_AWC", "the replacement is not an AWC container"}},
      {errors::not_awc_size(4096, 4000), {"NOT_AWC", "the replacement's tables say 4096 bytes but 4000 were given"}},
      {errors::no_original(),
       {"NO_ORIGINAL", "the program has not written to this archive, so it keeps no original of it"}},
      {errors::original_missing("/g/RESIDENT.rpf.klangbro-original"),
       {"ORIGINAL_MISSING", "the original copy is gone: /g/RESIDENT.rpf.klangbro-original"}},
      {errors::original_tampered(digest_a, digest_b),
       {"ORIGINAL_TAMPERED",
        "the original copy no longer hashes as recorded (expected " + digest_a + ", found " + digest_b + ")"}},
      {errors::verify_failed(digest_a, digest_b),
       {"VERIFY_FAILED", "the archive does not hash as the original after the restore (expected " + digest_a +
                             ", found " + digest_b + ")"}},
      {errors::archive_replaced("/g/RESIDENT.rpf", 2000, 1500),
       {"ARCHIVE_REPLACED",
        "/g/RESIDENT.rpf is 2000 bytes but its original copy 1500: it was replaced from "
        "outside, perhaps by a game update, and is left as it is"}},
      {errors::partly_written("/g/RESIDENT.rpf", std::make_error_code(std::errc::no_space_on_device),
                              std::make_error_code(std::errc::io_error)),
       {"PARTLY_WRITTEN",
        "/g/RESIDENT.rpf may hold part of the new container: writing failed (No space left on "
        "device) and putting the old bytes back failed too (Input/output error); restoring the "
        "archive is advised"}},
      {errors::unpaired(), {"UNPAIRED", "pair the site with the program first"}},
      {errors::origin(), {"ORIGIN", "that origin may not talk to the program"}},
      {errors::pairing_busy(6), {"PAIRING_BUSY", "too many pairing entries are waiting; try again in 6 seconds"}},
      {errors::io(std::make_error_code(std::errc::permission_denied)), {"IO", "Permission denied"}},
      {errors::io_text("the task was cancelled"), {"IO", "the task was cancelled"}},
  };
  for (const auto& [error, expected] : cases) {
    EXPECT_EQ(error.code, expected.first);
    EXPECT_EQ(error.message, expected.second);
    const auto json = error_to_json(error);
    // Holds for every case of this table, which has no TOO_LONG in it; that error's numbers are
    // checked in the test above.
    EXPECT_FALSE(json.contains("extra") || json.contains("max")) << "only TOO_LONG has numbers: " << json.dump();
    EXPECT_EQ(json.begin().key(), "code");
  }
}

// Every value a message is filled with is also sent by its name, so that the page can word the failure in its
// own language; numbers as numbers, paths as the system shows them.
TEST(CoreError, FactsNameEachValueOfTheMessage) {
  // The facts compare as dumped text, so the order of names within them counts too, such as
  // recorded before actual.
  const std::string digest_a(64, 'a'), digest_b(64, 'b');
  // Several ids become one text fact, "7, 9", and not a JSON array.
  const std::uint32_t ids[] = {7, 9};
  // The text "null" on the right stands for an error without facts. Optional values are left out
  // when absent: no_room_for_safety_backup given nullopt sends the folder alone, with no "needed".
  // The too_long case is the smallest excess, 2001 bytes for a room of 2000, so over is 1.
  const std::pair<CoreError, std::string> cases[] = {
      {errors::no_game(), "null"},
      {errors::not_awc(), "null"},
      {errors::no_original(), "null"},
      {errors::unpaired(), "null"},
      {errors::io(std::make_error_code(std::errc::permission_denied)), "null"},
      {errors::not_game_folder("/games/gta"), R"({"folder":"/games/gta"})"},
      {errors::not_game_folder("/g/x64/audio/sfx", std::filesystem::path("/g")),
       R"({"folder":"/g/x64/audio/sfx","suggestion":"/g"})"},
      {errors::archive_missing("/g/x64/audio/sfx/RESIDENT.rpf"), R"({"path":"/g/x64/audio/sfx/RESIDENT.rpf"})"},
      {errors::bad_archive("foo"), R"({"received":"foo"})"},
      {errors::no_such_container(7), R"({"index":7})"},
      {errors::not_awc_size(4096, 4000), R"({"declared":4096,"given":4000})"},
      {errors::too_long(2001, 2000, 2000), R"({"given":2001,"old":2000,"over":1,"room":2000})"},
      {errors::original_missing("/g/R.rpf.klangbro-original"), R"({"path":"/g/R.rpf.klangbro-original"})"},
      {errors::original_tampered(digest_a, digest_b),
       R"({"recorded":")" + digest_a + R"(","actual":")" + digest_b + R"("})"},
      {errors::verify_failed(digest_a, digest_b),
       R"({"recorded":")" + digest_a + R"(","actual":")" + digest_b + R"("})"},
      {errors::archive_replaced("/g/RESIDENT.rpf", 2000, 1500),
       R"({"path":"/g/RESIDENT.rpf","length":2000,"originalLength":1500})"},
      {errors::partly_written("/g/R.rpf", std::make_error_code(std::errc::no_space_on_device),
                              std::make_error_code(std::errc::io_error)),
       R"({"path":"/g/R.rpf","writeError":"No space left on device","undoError":"Input/output error"})"},
      {errors::pairing_busy(6), R"({"seconds":6})"},
      {errors::no_such_sound("RESIDENT.rpf", ids), R"({"archive":"RESIDENT.rpf","streamIds":"7, 9"})"},
      {errors::io_at("writing the dated backup", "/b/R.rpf", std::make_error_code(std::errc::no_space_on_device)),
       R"({"path":"/b/R.rpf"})"},
      {errors::no_room_for_safety_backup(650048, "/b/RESIDENT.rpf", "No space left on device"),
       R"({"needed":650048,"folder":"/b/RESIDENT.rpf"})"},
      {errors::no_room_for_safety_backup(std::nullopt, "/b/RESIDENT.rpf", "full"), R"({"folder":"/b/RESIDENT.rpf"})"},
  };
  for (const auto& [error, facts] : cases) {
    const auto json = error_to_json(error);
    // The contains check has to come first: json is const here, and operator[] on a const object
    // with a missing key is undefined in nlohmann::json instead of adding the key.
    EXPECT_EQ(json.contains("facts") ? json["facts"].dump() : "null", facts) << error.message;
    if (json.contains("facts")) {
      // Stepping back from end() needs a non-empty object, which the facts key just found ensures.
      EXPECT_EQ((--json.end()).key(), "facts") << "facts come last";
    }
  }
}

// The second argument adds the clause after the semicolon; without it the message stops at the
// archive names, as in the table of templates.
TEST(CoreError, AChosenFolderInsideTheGameNamesTheGameFolderAbove) {
  const CoreError error = errors::not_game_folder("/g/x64/audio/sfx", std::filesystem::path("/g"));
  EXPECT_EQ(error.message,
            "/g/x64/audio/sfx holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf; the game folder is /g");
}

TEST(CoreError, TextThatIsNotUtf8CannotBreakTheJson) {
  // The byte FF occurs nowhere in valid UTF-8. It comes out as U+FFFD, the bytes EF BF BD, while
  // the x before it stays.
  const CoreError error = errors::bad_archive("x\xFF");
  EXPECT_EQ(error.message, "x\xEF\xBF\xBD is not WEAPONS_PLAYER or RESIDENT");
  // By default dump() throws on a string that is not UTF-8. The received name is sent as a fact as
  // well as in the message, so both have to be valid for this to pass.
  EXPECT_NO_THROW((void)error_to_json(error).dump());
  // The same replacement for text that arrives as a filesystem path instead of a string.
  EXPECT_EQ(errors::not_game_folder(platform::path_from_text("/g\xFE")).message,
            "/g\xEF\xBF\xBD holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf");
}

}  // namespace
}  // namespace klangbro
