/*
 * Builds the program's failure values, pairing each code with an English sentence and the values
 * that sentence contains. The makers format their numbers and paths, then pass through make, which
 * leaves the two optional numbers unset; too_long alone fills them in afterwards. Text from
 * callers and system descriptions goes through text() first, so that it can be put into JSON. A
 * value that appears in both the message and the facts is usually computed once and used twice,
 * which keeps the two in agreement. Nothing here keeps state, so the makers can be called in any
 * order.
 */
#include "core/base/errors.h"

#include "platform/files.h"
#include "platform/utf8.h"

namespace klangbro {

// The returned views point at string literals, so they stay valid for the whole run. The switch
// has no default, which lets a compiler warn when an enumerator has no case.
std::string_view code_word(ErrorCode code) {
  switch (code) {
    case ErrorCode::NoGame: return "NO_GAME";
    case ErrorCode::NotGameFolder: return "NOT_GAME_FOLDER";
    case ErrorCode::ArchiveMissing: return "ARCHIVE_MISSING";
    case ErrorCode::BadArchive: return "BAD_ARCHIVE";
    case ErrorCode::NoSuchContainer: return "NO_SUCH_CONTAINER";
    case ErrorCode::NotAwc: return "NOT_AWC";
    case ErrorCode::TooLong: return "TOO_LONG";
    case ErrorCode::NoOriginal: return "NO_ORIGINAL";
    case ErrorCode::OriginalMissing: return "ORIGINAL_MISSING";
    case ErrorCode::OriginalTampered: return "ORIGINAL_TAMPERED";
    case ErrorCode::VerifyFailed: return "VERIFY_FAILED";
    case ErrorCode::ArchiveReplaced: return "ARCHIVE_REPLACED";
    case ErrorCode::PartlyWritten: return "PARTLY_WRITTEN";
    case ErrorCode::Io: return "IO";
    case ErrorCode::Unpaired: return "UNPAIRED";
    case ErrorCode::Origin: return "ORIGIN";
    case ErrorCode::WrongCode: return "WRONG_CODE";
    case ErrorCode::PairingBusy: return "PAIRING_BUSY";
    case ErrorCode::NoSuchSound: return "NO_SUCH_SOUND";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "IO";
}

namespace errors {
namespace {

// The two empty braces stand for extra and max, so the order here must follow the order of
// CoreError's members.
CoreError make(ErrorCode code, std::string message, Facts facts = {}) {
  return {code, std::move(message), {}, {}, std::move(facts)};
}

// Messages end up in JSON, which must be valid UTF-8 whatever the text came from.
std::string text(std::string_view raw) { return platform::to_valid_utf8(raw); }

// number and words fix which alternative of the variant a fact holds, and with it whether
// error_to_json sends a number or a string.
Fact number(std::string key, std::uint64_t value) { return Fact{std::move(key), value}; }
Fact words(std::string key, std::string value) { return Fact{std::move(key), std::move(value)}; }

}  // namespace

CoreError io(const std::error_code& error) { return make(ErrorCode::Io, text(error.message())); }

// Only the path becomes a fact; the step and the system's description can be read in the message
// alone.
CoreError io_at(std::string_view step, const std::filesystem::path& file, const std::error_code& error) {
  const std::string path = platform::path_text(file);
  return make(ErrorCode::Io, text(step) + " " + path + ": " + text(error.message()), {words("path", path)});
}

CoreError io_text(std::string description) { return make(ErrorCode::Io, text(description)); }

// With an unknown size the message says "the archive's size" and the "needed" fact is left out, so
// whoever reads the facts must cope without it. The cause appears only in the message.
CoreError no_room_for_safety_backup(std::optional<std::uint64_t> needed, const std::filesystem::path& folder,
                                    std::string_view cause) {
  const std::string where = platform::path_text(folder);
  const std::string needs = needed ? std::to_string(*needed) + " bytes" : "the archive's size";
  Facts facts;
  if (needed) facts.push_back(number("needed", *needed));
  facts.push_back(words("folder", where));
  return make(ErrorCode::Io,
              "there is no room for the backup of the archive as it is, which the restore makes first: it needs " +
                  needs + " free in " + where + "; the archive holds changes that are not kept anywhere else (" +
                  text(cause) + ")",
              std::move(facts));
}

CoreError no_game() { return make(ErrorCode::NoGame, "the game folder was not found"); }

// Without a suggestion the message ends after the first clause and "folder" is the only fact; with
// one, both grow together.
CoreError not_game_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& suggestion) {
  const std::string chosen = platform::path_text(folder);
  Facts facts{words("folder", chosen)};
  std::string message = chosen + " holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf";
  if (suggestion) {
    const std::string above = platform::path_text(*suggestion);
    message += "; the game folder is " + above;
    facts.push_back(words("suggestion", above));
  }
  return make(ErrorCode::NotGameFolder, std::move(message), std::move(facts));
}

CoreError archive_missing(const std::filesystem::path& archive) {
  const std::string path = platform::path_text(archive);
  return make(ErrorCode::ArchiveMissing, path + " is missing", {words("path", path)});
}

CoreError bad_archive(std::string_view received) {
  return make(ErrorCode::BadArchive, text(received) + " is not WEAPONS_PLAYER or RESIDENT",
              {words("received", text(received))});
}

CoreError no_such_container(std::uint64_t index) {
  return make(ErrorCode::NoSuchContainer, "no open container number " + std::to_string(index),
              {number("index", index)});
}

CoreError not_awc() { return make(ErrorCode::NotAwc, "the replacement is not an AWC container"); }

// Shares its code with not_awc; the facts "declared" and "given" tell the two apart.
CoreError not_awc_size(std::uint64_t declared, std::uint64_t given) {
  return make(ErrorCode::NotAwc,
              "the replacement's tables say " + std::to_string(declared) + " bytes but " + std::to_string(given) +
                  " were given",
              {number("declared", declared), number("given", given)});
}

// The caller must already have found `given` greater than `room`: the subtraction is unsigned and
// would otherwise wrap to a huge number. With 1200 given, an old container of 900 and room for
// 1000, `over` is 200. The excess is measured against the room, not against the old length.
CoreError too_long(std::uint64_t given, std::uint64_t old_length, std::uint64_t room) {
  const std::uint64_t over = given - room;
  CoreError error =
      make(ErrorCode::TooLong,
           "the replacement is " + std::to_string(given) + " bytes, the room in the slot " + std::to_string(room) +
               " (the old container " + std::to_string(old_length) + "): " + std::to_string(over) + " bytes too many",
           {number("given", given), number("old", old_length), number("over", over), number("room", room)});
  // The same numbers are also facts, as "over" and "room"; here they fill the separate members
  // that error_to_json sends as "extra" and "max", giving 200 and 1000 in the example above.
  error.extra = over;
  error.max = room;
  return error;
}

CoreError no_original() {
  return make(ErrorCode::NoOriginal, "the program has not written to this archive, so it keeps no original of it");
}

CoreError original_missing(std::string_view copy_path) {
  return make(ErrorCode::OriginalMissing, "the original copy is gone: " + text(copy_path),
              {words("path", text(copy_path))});
}

// About the copy kept beside the archive, while verify_failed is about the archive after a
// restore. Both use the keys "recorded" and "actual", so only the code separates them. The
// recorded hash comes first in both, and swapped arguments would still compile.
CoreError original_tampered(std::string_view recorded, std::string_view actual) {
  return make(
      ErrorCode::OriginalTampered,
      "the original copy no longer hashes as recorded (expected " + text(recorded) + ", found " + text(actual) + ")",
      {words("recorded", text(recorded)), words("actual", text(actual))});
}

CoreError verify_failed(std::string_view recorded, std::string_view actual) {
  return make(ErrorCode::VerifyFailed,
              "the archive does not hash as the original after the restore (expected " + text(recorded) + ", found " +
                  text(actual) + ")",
              {words("recorded", text(recorded)), words("actual", text(actual))});
}

// `length` is the archive's present size and `original_length` that of its original copy; both are
// sent as plain numbers beside the path.
CoreError archive_replaced(const std::filesystem::path& archive, std::uint64_t length, std::uint64_t original_length) {
  const std::string path = platform::path_text(archive);
  return make(ErrorCode::ArchiveReplaced,
              path + " is " + std::to_string(length) + " bytes but its original copy " +
                  std::to_string(original_length) +
                  ": it was replaced from outside, perhaps by a game update, and is left as it is",
              {words("path", path), number("length", length), number("originalLength", original_length)});
}

// The first error comes from writing the new container, the second from putting the old bytes
// back. They have the same type, so a caller must keep the order, or the message blames the wrong
// step.
CoreError partly_written(const std::filesystem::path& archive, const std::error_code& write_error,
                         const std::error_code& undo_error) {
  const std::string path = platform::path_text(archive);
  const std::string write_text = text(write_error.message());
  const std::string undo_text = text(undo_error.message());
  return make(ErrorCode::PartlyWritten,
              path + " may hold part of the new container: writing failed (" + write_text +
                  ") and putting the old bytes back failed too (" + undo_text + "); restoring the archive is advised",
              {words("path", path), words("writeError", write_text), words("undoError", undo_text)});
}

CoreError unpaired() { return make(ErrorCode::Unpaired, "pair the site with the program first"); }

CoreError origin() { return make(ErrorCode::Origin, "that origin may not talk to the program"); }

// The wording follows the number: 1 gives "1 second", while 0 and 2 give "0 seconds" and "2
// seconds". The fact holds the bare number.
CoreError pairing_busy(std::uint64_t seconds) {
  return make(ErrorCode::PairingBusy,
              "too many pairing entries are waiting; try again in " + std::to_string(seconds) +
                  (seconds == 1 ? " second" : " seconds"),
              {number("seconds", seconds)});
}

CoreError no_such_sound(std::string_view archive_name, std::span<const std::uint32_t> stream_ids) {
  std::string ids;
  // The separator goes before every id but the first, which is recognised by the text still being
  // empty. The ids 12 and 7 give "12, 7", bracketed in the message but not in the fact; no ids
  // give "[]" and an empty fact.
  for (const std::uint32_t id : stream_ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  return make(ErrorCode::NoSuchSound,
              "no kept sound of " + text(archive_name) + " replaced the container with the stream ids [" + ids + "]",
              {words("archive", text(archive_name)), words("streamIds", ids)});
}

}  // namespace errors
}  // namespace klangbro
