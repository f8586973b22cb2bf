/*
 * Makes the program's errors, each a fixed code word for software to test and an English message
 * for people. The functions in errors fill in the message and, where a size limit was passed, the
 * two numbers; to_json then turns the result into the object that is sent out. Text from outside
 * goes through text() or path_text() before it joins a message.
 */
#include "core/errors.h"

#include "platform/files.h"
#include "platform/utf8.h"

namespace klangbro {

nlohmann::ordered_json CoreError::to_json() const {
  nlohmann::ordered_json json;
  json["code"] = code;
  json["message"] = message;
  // The two numbers are left out when unset, not sent as null, so a reader must test for the key.
  if (extra) json["extra"] = *extra;
  if (max) json["max"] = *max;
  return json;
}

namespace errors {
namespace {

// Leaves extra and max empty; too_long sets them afterwards.
CoreError make(std::string code, std::string message) { return {std::move(code), std::move(message), {}, {}}; }

// Messages end up in JSON, which must be valid UTF-8 whatever the text came from.
std::string text(std::string_view raw) { return platform::to_valid_utf8(raw); }

}  // namespace

// The standard promises no encoding for an error_code's message, so it is made valid UTF-8 here.
CoreError io(const std::error_code& error) { return make("IO", text(error.message())); }

CoreError io_text(std::string description) { return make("IO", text(description)); }

CoreError no_game() { return make("NO_GAME", "the game folder was not found"); }

CoreError not_game_folder(const std::filesystem::path& folder) {
  return make("NOT_GAME_FOLDER",
              platform::path_text(folder) + " holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf");
}

CoreError archive_missing(const std::filesystem::path& archive) {
  return make("ARCHIVE_MISSING", platform::path_text(archive) + " is missing");
}

CoreError bad_archive(std::string_view received) {
  return make("BAD_ARCHIVE", text(received) + " is not WEAPONS_PLAYER or RESIDENT");
}

CoreError no_such_container(std::uint64_t index) {
  return make("NO_SUCH_CONTAINER", "no open container number " + std::to_string(index));
}

CoreError not_awc() { return make("NOT_AWC", "the replacement is not an AWC container"); }

// Shares its code with not_awc, so only the message tells a wrong length from a file that is no
// container at all.
CoreError not_awc_size(std::uint64_t declared, std::uint64_t given) {
  return make("NOT_AWC", "the replacement's tables say " + std::to_string(declared) + " bytes but " +
                             std::to_string(given) + " were given");
}

// Needs given to be greater than old_length, since the unsigned difference would wrap round
// otherwise. With 1200 bytes given for an old container of 1000, extra is 200 and max is 1000, so
// a caller can show both without reading the message.
CoreError too_long(std::uint64_t given, std::uint64_t old_length) {
  const std::uint64_t over = given - old_length;
  CoreError error = make("TOO_LONG", "the replacement is " + std::to_string(given) + " bytes, the old container " +
                                         std::to_string(old_length) + ": " + std::to_string(over) +
                                         " bytes too many");
  error.extra = over;
  error.max = old_length;
  return error;
}

CoreError no_original() {
  return make("NO_ORIGINAL", "the program has not written to this archive, so it keeps no original of it");
}

// The path comes as plain text here, not as a filesystem path, hence text() in place of
// path_text().
CoreError original_missing(std::string_view copy_path) {
  return make("ORIGINAL_MISSING", "the original copy is gone: " + text(copy_path));
}

CoreError original_tampered(std::string_view recorded, std::string_view actual) {
  return make("ORIGINAL_TAMPERED", "the original copy no longer hashes as recorded (expected " + text(recorded) +
                                       ", found " + text(actual) + ")");
}

// Differs from original_tampered in what was hashed: here it is the archive after a restore, there
// the stored copy.
CoreError verify_failed(std::string_view recorded, std::string_view actual) {
  return make("VERIFY_FAILED", "the archive does not hash as the original after the restore (expected " +
                                   text(recorded) + ", found " + text(actual) + ")");
}

// Both lengths go into the message because their difference is the evidence that the archive was
// replaced.
CoreError archive_replaced(const std::filesystem::path& archive, std::uint64_t length, std::uint64_t original_length) {
  return make("ARCHIVE_REPLACED", platform::path_text(archive) + " is " + std::to_string(length) +
                                      " bytes but its original copy " + std::to_string(original_length) +
                                      ": it was replaced from outside, perhaps by a game update, and is left as it is");
}

// Takes two errors because two steps failed: the write, and then the attempt to undo it. Both
// reasons are kept in the message, as the second does not explain the first.
CoreError partly_written(const std::filesystem::path& archive, const std::error_code& write_error,
                         const std::error_code& undo_error) {
  return make("PARTLY_WRITTEN", platform::path_text(archive) + " may hold part of the new container: writing failed (" +
                                    text(write_error.message()) + ") and putting the old bytes back failed too (" +
                                    text(undo_error.message()) + "); restoring the archive is advised");
}

CoreError unpaired() { return make("UNPAIRED", "pair the site with the program first"); }

CoreError origin() { return make("ORIGIN", "that origin may not talk to the program"); }

}  // namespace errors
}  // namespace klangbro
