/*
 * Pins down the code and exact message of the errors the core can return, and the JSON made from
 * them. The factory functions build the finished message from their arguments, and error_to_json
 * then turns that value into an object. The texts are compared whole, so a changed word in a
 * message has to be changed here too.
 */
#include "core/base/errors.h"
#include "core/base/error_json.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/error_words.h"

namespace klangbro {
namespace {

// The excess is 1000 - 900 = 100, and it appears in the message and again as "extra", with the old
// size as "max". The dump is compared as text, so the order of the keys counts as well.
TEST(CoreError, TooLongCarriesBothNumbersInTheMessageAndTheJson) {
  const CoreError error = errors::too_long(1000, 900);
  EXPECT_EQ(error.code, "TOO_LONG");
  EXPECT_EQ(error.message, "the replacement is 1000 bytes, the old container 900: 100 bytes too many");
  EXPECT_EQ(
      error_to_json(error).dump(),
      R"({"code":"TOO_LONG","message":"the replacement is 1000 bytes, the old container 900: 100 bytes too many",)"
      R"("extra":100,"max":900})");
}

// Arguments go into the messages as given: "  foo " keeps its spaces, which explains the double
// space before "is". The two digests differ so that swapping expected and found would show.
TEST(CoreError, MessagesFollowTheirTemplates) {
  const std::string digest_a(64, 'a'), digest_b(64, 'b');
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
    // An error without sizes must not carry empty "extra" or "max" fields, since a reader could
    // take them for real numbers.
    EXPECT_EQ(json.size(), 2u) << "only TOO_LONG has more than code and message: " << json.dump();
    EXPECT_EQ(json.begin().key(), "code");
  }
}

// The byte FF cannot occur in UTF-8, and nlohmann's dump throws on such text. The factory
// therefore puts the replacement character EF BF BD in its place when it builds the message,
// before any JSON is made. Paths need the same treatment, because a file name on Linux may hold
// arbitrary bytes.
TEST(CoreError, TextThatIsNotUtf8CannotBreakTheJson) {
  const CoreError error = errors::bad_archive("x\xFF");
  EXPECT_EQ(error.message, "x\xEF\xBF\xBD is not WEAPONS_PLAYER or RESIDENT");
  EXPECT_NO_THROW((void)error_to_json(error).dump());
  EXPECT_EQ(errors::not_game_folder(platform::path_from_text("/g\xFE")).message,
            "/g\xEF\xBF\xBD holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf");
}

}  // namespace
}  // namespace klangbro
