// The program's entry: builds the window's context, opens the window, and in the window's setup step
// builds the shared state and starts the local bridge. Runs until the window is closed; writes nothing at
// exit.
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bridge/bridge_state.h"
#include "bridge/runtime.h"
#include "bridge/server.h"
#include "commands/dispatcher.h"
#include "commands/program_state.h"
#include "commands/shared_state.h"
#include "core/app_state.h"
#include "core/game_folder.h"
#include "core/settings.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "shell/resources.h"
#include "shell/shell.h"

namespace klangbro {
namespace {

constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;
constexpr unsigned IO_THREADS = 2;
constexpr unsigned BLOCKING_THREADS = 4;

void print_error(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

shell::PageAnswer to_page_answer(CommandOutcome outcome) {
  switch (outcome.kind) {
    case CommandOutcome::Kind::Answer:
      return shell::PageAnswer::value(std::move(outcome.text));
    case CommandOutcome::Kind::Failure:
      return shell::PageAnswer::failure(std::move(outcome.text));
    case CommandOutcome::Kind::Refusal:
      break;
  }
  return shell::PageAnswer::refusal(std::move(outcome.text));
}

class Program {
 public:
  std::expected<void, std::string> run(const shell::ShellContext& context) {
    return shell::run_shell(context, {[this](std::string_view name, std::string_view args, shell::AnswerPage answer) {
                                        return on_command(name, args, std::move(answer));
                                      },
                                      [this](shell::WindowShell& window) { return setup(window); }});
  }

 private:
  std::expected<void, std::string> setup(shell::WindowShell& window) {
    auto state = build_program_state();
    if (!state) return std::unexpected(state.error());
    shared_ = std::move(*state);
    dispatcher_.emplace(command_host(window));
    start_bridge(runtime_, shared_->bridge, [](const std::string& description) {
      print_error("the local bridge stopped: " + description);
    });
    return {};
  }

  CommandHost command_host(shell::WindowShell& window) {
    return CommandHost{
        .run_blocking = [this](std::function<void()> work) { runtime_.post_blocking(std::move(work)); },
        .post_to_window = shell::post_to_window_thread,
        // Only ever called from tasks on the window thread, which run while the window exists.
        .choose_folder = [&window](std::optional<std::filesystem::path> start,
                                   FolderChosen done) { window.choose_folder(std::move(start), std::move(done)); },
    };
  }

  bool on_command(std::string_view name, std::string_view args, shell::AnswerPage answer) {
    if (!dispatcher_ || !shared_) return false;
    return dispatcher_->dispatch(*shared_, name, args, [answer = std::move(answer)](CommandOutcome outcome) {
      answer(to_page_answer(std::move(outcome)));
    });
  }

  Runtime runtime_{IO_THREADS, BLOCKING_THREADS};  // last to go: running file work finishes first
  std::optional<SharedState> shared_;
  std::optional<CommandDispatcher> dispatcher_;
};

}  // namespace
}  // namespace klangbro

int main() {
  using namespace klangbro;
  std::optional<shell::ShellContext> context;
  const auto built = platform::run_on_thread_with_stack(CONTEXT_STACK_BYTES, [&context] {
    context = shell::ShellContext{shell::MAIN_WINDOW, shell::built_in_page_files(), shell::built_in_icons(),
                                   APP_IDENTIFIER};
  });
  if (!built) {
    print_error("unable to create thread with 8MiB stack");
    return 1;
  }
  Program program;
  if (const auto ran = program.run(*context); !ran) {
    print_error("the program could not start: " + ran.error());
    return 1;
  }
  return 0;
}
