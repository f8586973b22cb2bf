// The window commands that run to completion on the window thread.
#include <optional>
#include <string>

#include "bridge/pairing.h"
#include "commands/command_call.h"
#include "commands/path_argument.h"
#include "core/backup.h"
#include "core/game_folder.h"
#include "core/journal.h"
#include "core/reports.h"
#include "platform/files.h"

namespace klangbro {

namespace {

inline constexpr std::uint64_t DEFAULT_JOURNAL_LIMIT = 50;

// Answers null, or the failure of the operation.
void answer_done(CommandCall& call, const Result<void>& done) {
  call.answer(done ? CommandOutcome::null_answer() : CommandOutcome::failure(done.error()));
}

// The language the window asked for, when it is one the page knows; anything else clears the choice.
std::optional<std::string> known_language(const std::optional<std::string>& asked) {
  // An absent choice equals neither literal and so stays absent. The match is exact: "sv" is kept,
  // while "SV" and "sv-SE" clear the choice.
  if (asked == "sv" || asked == "en") return asked;
  return std::nullopt;
}

}  // namespace

void status_command(CommandCall& call) {
  // The status is built and answered before this function returns, so the window thread waits for
  // it.
  call.answer(CommandOutcome::answer(status_to_json(build_status(*call.state.app))));
}

void journal_command(CommandCall& call) {
  const auto limit = call.args.optional_unsigned("limit");
  // This tests for a wrong type only. An absent limit passes and gets its default below.
  if (!limit) return call.answer(CommandOutcome::refusal(limit.error()));
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  // A missing or null limit reads with 50, whereas an explicit 0 is passed on as 0.
  for (const Entry& entry : call.state.app->journal.read(limit->value_or(DEFAULT_JOURNAL_LIMIT))) {
    entries.push_back(entry_to_json(entry));
  }
  // A journal without entries answers [], because the value was created as an array and not left
  // null.
  call.answer(CommandOutcome::answer(entries));
}

void reveal_command(CommandCall& call) {
  const auto text = call.args.required_text("path");
  if (!text) return call.answer(CommandOutcome::refusal(text.error()));
  // For an existing file "/a/b.txt" the file manager is started on "/a"; a folder is opened
  // itself.
  const auto started = call.host->open_file_manager(folder_to_reveal(platform::path_from_text(*text)));
  // Failing to start is a failure object, since the argument was accepted and the command did run.
  if (!started) return call.answer(CommandOutcome::failure(errors::io(started.error())));
  call.answer(CommandOutcome::null_answer());
}

void set_language_command(CommandCall& call) {
  const auto asked = call.args.optional_text("language");
  // A value of the wrong type is refused before any setting is touched, unlike an unknown
  // language, which is accepted and clears the choice.
  if (!asked) return call.answer(CommandOutcome::refusal(asked.error()));
  const std::optional<std::string> language = known_language(*asked);
  call.state.app->change_settings([&](Settings& settings) { settings.language = language; });
  // The change goes in first so that the save includes it. If saving fails, the page gets the
  // failure and nothing here undoes the change.
  answer_done(call, call.state.app->save_settings());
}

// Passing no folder replaces a chosen one, so that the found folder is used.
void use_found_folder_command(CommandCall& call) { answer_done(call, set_game_folder(*call.state.app, std::nullopt)); }

void pairing_command(CommandCall& call) {
  call.answer(CommandOutcome::answer(pairing_info_to_json(pairing_info(*call.state.bridge))));
}

void new_code_command(CommandCall& call) {
  call.answer(CommandOutcome::answer(renew_pairing_code(*call.state.bridge)));
}

// The page gets null on success and the failure object otherwise, as with the other commands that
// return no data.
void forget_pairings_command(CommandCall& call) { answer_done(call, forget_pairings(*call.state.bridge)); }

}  // namespace klangbro
