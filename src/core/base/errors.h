#pragma once
// The one failure value of the program: a code word, an English message, for TOO_LONG two numbers, and the
// values filled into the message, by name, for a page that words the failure in its own language.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace klangbro {

// Every failure code of the program; each is sent as its word (code_word), and the bridge gives each its HTTP
// status in one exhaustive switch, so a code cannot be mistyped into a 500.
enum class ErrorCode {
  NoGame,            // "NO_GAME"
  NotGameFolder,     // "NOT_GAME_FOLDER"
  ArchiveMissing,    // "ARCHIVE_MISSING"
  BadArchive,        // "BAD_ARCHIVE"
  NoSuchContainer,   // "NO_SUCH_CONTAINER"
  NotAwc,            // "NOT_AWC"
  TooLong,           // "TOO_LONG"
  NoOriginal,        // "NO_ORIGINAL"
  OriginalMissing,   // "ORIGINAL_MISSING"
  OriginalTampered,  // "ORIGINAL_TAMPERED"
  VerifyFailed,      // "VERIFY_FAILED"
  ArchiveReplaced,   // "ARCHIVE_REPLACED"
  PartlyWritten,     // "PARTLY_WRITTEN"
  Io,                // "IO"
  Unpaired,          // "UNPAIRED"
  Origin,            // "ORIGIN"
  WrongCode,         // "WRONG_CODE"
  PairingBusy,       // "PAIRING_BUSY"
  NoSuchSound,       // "NO_SUCH_SOUND"
};

// The code's word as sent: capitals with underscores.
std::string_view code_word(ErrorCode code);

// One value of a failure's message: its placeholder's name in lower camel case ("originalLength") and the
// value, a number or a text (paths as the system shows them).
struct Fact {
  std::string key;
  std::variant<std::uint64_t, std::string> value;
  bool operator==(const Fact&) const = default;
};
using Facts = std::vector<Fact>;

struct CoreError {
  ErrorCode code = ErrorCode::Io;
  std::string message;
  std::optional<std::uint64_t> extra;
  std::optional<std::uint64_t> max;
  Facts facts;  // in the message's order; each maker below names its keys

  bool operator==(const CoreError&) const = default;
};

template <class T>
using Result = std::expected<T, CoreError>;

inline std::unexpected<CoreError> fail(CoreError error) { return std::unexpected(std::move(error)); }

namespace errors {
// Each maker's facts follow it in braces; none where nothing is listed.
CoreError io(const std::error_code& error);  // "IO" with the system's description
// "IO" naming the step and the file that failed, then the system's description, so that a player can tell a
// full backup disk from a locked game file: "writing the dated backup <path>: No space left on device".
CoreError io_at(std::string_view step, const std::filesystem::path& file, const std::error_code& error);  // {path}
CoreError io_text(std::string description);  // "IO" with a given description (failed background task)
// "IO": a restore refused because the backup of the archive as it is has no room; `needed` is the archive's
// size when it could be read. {needed (when known), folder}
CoreError no_room_for_safety_backup(std::optional<std::uint64_t> needed, const std::filesystem::path& folder,
                                    std::string_view cause);
CoreError no_game();
// `suggestion`: the game folder above a chosen folder inside one (its x64, x64/audio or x64/audio/sfx), when
// there is one. {folder, suggestion (when there is one)}
CoreError not_game_folder(const std::filesystem::path& folder,
                          const std::optional<std::filesystem::path>& suggestion = std::nullopt);
CoreError archive_missing(const std::filesystem::path& archive);  // {path}
CoreError bad_archive(std::string_view received);                 // {received}
CoreError no_such_container(std::uint64_t index);                 // {index}
CoreError not_awc();
CoreError not_awc_size(std::uint64_t declared, std::uint64_t given);  // {declared, given}
// `room`: the most bytes the slot takes, at least the old container's length (more where a shorter sound of the
// program's left the game's container's room zero-filled). {given, old, over, room}
CoreError too_long(std::uint64_t given, std::uint64_t old_length, std::uint64_t room);
CoreError no_original();
CoreError original_missing(std::string_view copy_path);                           // {path}
CoreError original_tampered(std::string_view recorded, std::string_view actual);  // {recorded, actual}
CoreError verify_failed(std::string_view recorded, std::string_view actual);      // {recorded, actual}
// {path, length, originalLength}
CoreError archive_replaced(const std::filesystem::path& archive, std::uint64_t length, std::uint64_t original_length);
// {path, writeError, undoError}
CoreError partly_written(const std::filesystem::path& archive, const std::error_code& write_error,
                         const std::error_code& undo_error);
CoreError unpaired();
CoreError origin();
// Too many pairing entries wait for a turn; `seconds` until one is likely to be free. {seconds}
CoreError pairing_busy(std::uint64_t seconds);
// No kept sound of the archive replaced a container with these stream ids. {archive, streamIds}
CoreError no_such_sound(std::string_view archive_name, std::span<const std::uint32_t> stream_ids);
}  // namespace errors

}  // namespace klangbro
