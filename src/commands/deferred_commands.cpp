// The window commands whose file work runs on the blocking pool.
#include <optional>
#include <string>

#include "commands/command_call.h"
#include "commands/deferred_task.h"
#include "core/archive.h"
#include "core/game_folder.h"
#include "core/reports.h"
#include "core/restore.h"
#include "platform/files.h"

namespace klangbro {

namespace {

// The picker opens in the folder only when its path is plain Unicode text (it survives the trip through text).
std::optional<std::filesystem::path> picker_start(const std::optional<std::filesystem::path>& found) {
  // A path whose bytes are not valid Unicode would come back from text changed, and the picker
  // would be pointed at another folder. Giving no start folder avoids that.
  if (!found || platform::path_from_text(platform::path_text(*found)) != *found) return std::nullopt;
  return found;
}

// The answer is the picked path as text, given only once set_game_folder has succeeded.
CommandOutcome store_game_folder(AppState& app, const std::filesystem::path& picked) {
  if (auto stored = set_game_folder(app, picked); !stored) return CommandOutcome::failure(stored.error());
  return CommandOutcome::answer(platform::path_text(picked));
}

// On the window thread: shows the picker and, when the user picks a folder, stores it on the pool.
void pick_and_store(const CommandCall& call, std::optional<std::filesystem::path> start, AnswerCommand answer) {
  // The callback may run long after this function has returned, so it holds its own shared
  // pointers instead of a reference to call.
  auto host = call.host;
  auto app = call.state.app;
  host->choose_folder(std::move(start), [host, app, answer](std::optional<std::filesystem::path> picked) {
    // Cancelling counts as an answer, not a failure: the page receives null and no folder is
    // stored.
    if (!picked) return answer(CommandOutcome::null_answer());
    defer(host, [app, folder = *picked] { return store_game_folder(*app, folder); }, answer);
  });
}

CommandOutcome list_containers(AppState& app) {
  auto all = listings(app);
  if (!all) return CommandOutcome::failure(all.error());
  return CommandOutcome::answer(listings_to_json(*all));
}

CommandOutcome restore_named_archive(AppState& app, const std::string& received) {
  // The name is parsed before any restoring starts. An unknown one ends as a failure object rather
  // than a refusal, since the argument itself was valid text.
  const std::optional<Archive> archive = parse_archive(received);
  if (!archive) return CommandOutcome::failure(errors::bad_archive(received));
  auto restored = restore_archive(app, *archive, ACTOR_APP);
  if (!restored) return CommandOutcome::failure(restored.error());
  return CommandOutcome::answer(restore_report_to_json(*restored));
}

}  // namespace

void listings_command(CommandCall& call) {
  // The work keeps the application state alive through its own pointer, because call may be gone
  // when the pool gets to it.
  defer(call.host, [app = call.state.app] { return list_containers(*app); }, std::move(call.answer));
}

void restore_command(CommandCall& call) {
  const auto text = call.args.required_text("archive");
  if (!text) return call.answer(CommandOutcome::refusal(text.error()));
  defer(call.host, [app = call.state.app, received = *text] { return restore_named_archive(*app, received); },
        std::move(call.answer));
}

void choose_game_folder_command(CommandCall& call) {
  // The answer moves into the shared WindowAnswer before call is copied into the pool task. If the
  // pool drops that task, destroying the last reference still answers the page. The answer left in
  // call must not be used after this.
  auto window_answer = std::make_shared<WindowAnswer>(call.host, std::move(call.answer));
  call.host->run_blocking([call, window_answer] {
    std::optional<std::filesystem::path> found;
    // The search hands its result over through found; the null answer only says that nothing was
    // thrown. An exception becomes a failure and the picker is not shown.
    const CommandOutcome searched = run_guarded([&] {
      found = find_game_folder(*call.state.app);
      return CommandOutcome::null_answer();
    });
    if (searched.kind == CommandOutcome::Kind::Failure) return window_answer->finish(searched);
    // From here the answer belongs to pick_and_store, and window_answer no longer sends anything
    // itself.
    window_answer->continue_on_window([call, start = picker_start(found)](AnswerCommand answer) {
      pick_and_store(call, start, std::move(answer));
    });
  });
}

}  // namespace klangbro
