// "choose_game_folder": the search on the pool, the picker on the window thread, the choice stored on the pool.
#include <optional>
#include <string>

#include "commands/command_call.h"
#include "commands/deferred_task.h"
#include "core/state/game_folder.h"
#include "platform/files.h"

namespace klangbro {

namespace {

constexpr std::string_view DEFAULT_PICKER_TITLE = "Choose the GTA V folder";

// The picker opens in the folder only when its path is plain Unicode text (it survives the trip through text).
std::optional<std::filesystem::path> picker_start(const std::optional<std::filesystem::path>& found) {
  if (!found || platform::path_from_text(platform::path_text(*found)) != *found) return std::nullopt;
  return found;
}

CommandOutcome store_game_folder(AppState& app, const std::filesystem::path& picked) {
  if (auto stored = set_game_folder(app, picked); !stored) return CommandOutcome::failure(stored.error());
  return CommandOutcome::answer(platform::path_text(picked));
}

// Where the page asks the picker to open (the game folder above a folder the player picked by mistake). It only
// chooses where the picker starts: the player still picks, and the pick is checked as any other. A text that is
// not an existing folder leaves the picker where the search would open it.
std::optional<std::filesystem::path> asked_start(AppState& app, const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const std::filesystem::path folder = platform::path_from_text(*text);
  if (!folder.is_absolute() || !app.files().exists(folder) || app.files().is_regular_file(folder)) return std::nullopt;
  return picker_start(folder);
}

// The picker's title in the page's language, which the page passes; English when it does not.
std::string picker_title(const CommandArguments& args) {
  auto title = args.optional_text("title");
  return title && *title ? **title : std::string(DEFAULT_PICKER_TITLE);
}

// On the window thread: shows the picker and, when the user picks a folder, stores it on the pool.
void pick_and_store(const CommandCall& call, std::optional<std::filesystem::path> start, AnswerCommand answer) {
  auto host = call.host;
  auto app = call.state.app;
  host->choose_folder(std::move(start), picker_title(call.args),
                      [host, app, answer](std::optional<std::filesystem::path> picked) {
                        if (!picked) return answer(CommandOutcome::null_answer());
                        defer(
                            host, [app, folder = *picked] { return store_game_folder(*app, folder); }, answer);
                      });
}

}  // namespace

void choose_game_folder_command(CommandCall& call) {
  if (auto title = call.args.optional_text("title"); !title) return call.answer(CommandOutcome::refusal(title.error()));
  auto start_text = call.args.optional_text("start");
  if (!start_text) return call.answer(CommandOutcome::refusal(start_text.error()));
  auto window_answer = std::make_shared<WindowAnswer>(call.host, std::move(call.answer));
  call.host->run_blocking([call, window_answer, asked = *start_text] {
    std::optional<std::filesystem::path> start;
    const CommandOutcome searched = run_guarded([&] {
      start = asked_start(*call.state.app, asked);
      if (!start) start = picker_start(find_game_folder(*call.state.app));
      return CommandOutcome::null_answer();
    });
    if (searched.kind == CommandOutcome::Kind::Failure) return window_answer->finish(searched);
    window_answer->continue_on_window(
        [call, start](AnswerCommand answer) { pick_and_store(call, start, std::move(answer)); });
  });
}

}  // namespace klangbro
