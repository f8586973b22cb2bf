// The window commands that are one piece of work on the pool.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/pairing.h"
#include "commands/command_call.h"
#include "commands/path_argument.h"
#include "core/base/archive.h"
#include "core/state/game_folder.h"
#include "core/records/journal.h"
#include "core/reports/reports.h"
#include "core/writes/restore.h"
#include "platform/files.h"

namespace klangbro {

namespace {

// This stands in only when the call leaves the limit out; a limit of 0 that is passed stays 0.
inline constexpr std::uint64_t DEFAULT_JOURNAL_LIMIT = 50;

// Null, or the failure of the operation.
CommandOutcome done_or_failure(const Result<void>& done) {
  // Only the error is passed on: a success carries no value, so the window gets null.
  return done ? CommandOutcome::null_answer() : CommandOutcome::failure(done.error());
}

// The language the window asked for, when it is one the page knows; anything else clears the choice.
std::optional<std::string> known_language(const std::optional<std::string>& asked) {
  // An empty optional equals neither text, so a call without a language also ends in nullopt. The
  // match is exact: "sv" is kept, "SV" is not.
  if (asked == "sv" || asked == "en") return asked;
  return std::nullopt;
}

// The name is parsed inside the task, so an unknown archive is answered as a failure of the
// operation, not as an argument that could not be decoded.
CommandOutcome restore_named_archive(AppState& app, const std::string& received, RestoreOptions options) {
  const std::optional<Archive> archive = parse_archive(received);
  if (!archive) return CommandOutcome::failure(errors::bad_archive(received));
  auto restored = restore_archive(app, *archive, Actor::App, options);
  if (!restored) return CommandOutcome::failure(restored.error());
  return CommandOutcome::answer(restore_report_to_json(*restored));
}

}  // namespace

// The commands here share one shape: arguments are decoded at once, and the work is returned as a
// callable. It captures the shared pointer by value, which keeps the state alive until the work
// has run, even when the call itself is gone.
DecodedCall status_command(const CommandCall& call) {
  return [app = call.state.app] { return CommandOutcome::answer(status_to_json(build_status(*app))); };
}

DecodedCall listings_command(const CommandCall& call) {
  return [app = call.state.app] {
    auto all = listings(*app);
    if (!all) return CommandOutcome::failure(all.error());
    return CommandOutcome::answer(listings_to_json(*all));
  };
}

DecodedCall journal_command(const CommandCall& call) {
  // Two layers: the outer result holds an error when the argument cannot be read, the inner
  // optional is empty when it is absent. Only the first ends the call here.
  const auto limit = call.args.optional_unsigned("limit");
  if (!limit) return std::unexpected(limit.error());
  return [app = call.state.app, limit = limit->value_or(DEFAULT_JOURNAL_LIMIT)] {
    // Made an array explicitly, because a default JSON value is null and an empty journal must
    // answer [].
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const Entry& entry : app->journal.read(limit)) entries.push_back(entry_to_json(entry));
    return CommandOutcome::answer(entries);
  };
}

DecodedCall restore_command(const CommandCall& call) {
  const auto text = call.args.required_text("archive");
  if (!text) return std::unexpected(text.error());
  const auto force = call.args.optional_bool("force");
  if (!force) return std::unexpected(force.error());
  // Restoring is unforced unless the call says otherwise: an absent "force" becomes false.
  return [app = call.state.app, received = *text, options = RestoreOptions{.force = force->value_or(false)}] {
    return restore_named_archive(*app, received, options);
  };
}

DecodedCall reveal_command(const CommandCall& call) {
  const auto text = call.args.required_text("path");
  if (!text) return std::unexpected(text.error());
  return [host = call.host, target = platform::path_from_text(*text)] {
    // Worked out when the task runs, since the answer depends on whether the path is an existing
    // file at that moment. The error below names this folder, not the path received.
    const std::filesystem::path folder = folder_to_reveal(target);
    const auto started = host->open_file_manager(folder);
    if (!started)
      return CommandOutcome::failure(errors::io_at("starting the file manager on", folder, started.error()));
    return CommandOutcome::null_answer();
  };
}

DecodedCall set_language_command(const CommandCall& call) {
  const auto asked = call.args.optional_text("language");
  if (!asked) return std::unexpected(asked.error());
  // A language the page does not know is no error: it arrives here as nullopt and is stored as no
  // choice.
  return [app = call.state.app, language = known_language(*asked)] {
    // The change is made in memory first, because save_settings takes no value of its own; the
    // answer then reports how the save went.
    app->change_settings([&](Settings& settings) { settings.language = language; });
    return done_or_failure(app->save_settings());
  };
}

DecodedCall use_found_folder_command(const CommandCall& call) {
  // Passing nullopt in place of a picked path drops the player's own choice of folder.
  return [app = call.state.app] { return done_or_failure(set_game_folder(*app, std::nullopt)); };
}

DecodedCall pairing_command(const CommandCall& call) {
  return [bridge = call.state.bridge] { return CommandOutcome::answer(pairing_info_to_json(pairing_info(*bridge))); };
}

DecodedCall new_code_command(const CommandCall& call) {
  return [bridge = call.state.bridge] { return CommandOutcome::answer(renew_pairing_code(*bridge)); };
}

DecodedCall forget_pairings_command(const CommandCall& call) {
  return [bridge = call.state.bridge] {
    auto forgotten = forget_pairings(*bridge);
    if (!forgotten) return CommandOutcome::failure(forgotten.error());
    nlohmann::ordered_json answer;
    // Assigning the first key turns the null JSON value into an object, so the page receives
    // {"forgotten": value}.
    answer["forgotten"] = *forgotten;
    return CommandOutcome::answer(answer);
  };
}

}  // namespace klangbro
