// The program's entry: checks the command line, locks the data folders (a second start hands over to the
// running program and ends), loads the settings and builds the shared state, starts the local bridge and sets
// the pool to learn the archives' states, and only then builds the window's context and opens the window,
// whose setup step connects the page's commands. The site reaches the bridge while the web view and its
// libraries are still starting. Runs until the window is closed (or the program is asked to end); at exit it
// only removes bridge.json.
#include <algorithm>
#include <array>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/announce.h"
#include "bridge/bridge_state.h"
#include "bridge/runtime.h"
#include "bridge/server.h"
#include "commands/dispatcher.h"
#include "commands/program_state.h"
#include "commands/shared_state.h"
#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "core/state/settings.h"
#include "platform/end_request.h"
#include "platform/instance_lock.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "shell/launch_request.h"
#include "shell/one_program.h"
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
    case CommandOutcome::Kind::Answer: return shell::PageAnswer::value(std::move(outcome.text));
    case CommandOutcome::Kind::Failure: return shell::PageAnswer::failure(std::move(outcome.text));
    case CommandOutcome::Kind::Refusal: break;
  }
  return shell::PageAnswer::refusal(std::move(outcome.text));
}

class Program {
 public:
  Program(AppPaths folders, shell::ProgramLocks locks) : folders_(std::move(folders)), locks_(std::move(locks)) {}

  // Serves the bridge (settings loaded first, bridge.json written once it listens) and learns the archives'
  // states on the pool; returns at once.
  void start() {
    shared_ = build_program_state(folders_);
    start_bridge(runtime_, shared_->bridge,
                 [](const std::string& description) { print_error("the local bridge stopped: " + description); });
    platform::prepare_hashing();
    learn_archive_states(shared_->app, [this](std::function<void()> work) { runtime_.post_blocking(std::move(work)); });
  }

  std::expected<void, std::string> run(const shell::ShellContext& context) {
    // A later start's request waits in the window's queue until the window is there.
    locks_.listen_for_raise([this](const std::string& token) {
      shell::post_to_window_thread([this, token] {
        if (window_) window_->bring_to_front(token);
      });
    });
    auto ran =
        shell::run_shell(context, {[this](std::string_view name, std::string_view args, shell::AnswerPage answer) {
                                     return on_command(name, args, std::move(answer));
                                   },
                                   [this](shell::WindowShell& window) { return setup(window); }, [this] { withdraw(); },
                                   platform::end_was_requested});
    window_ = nullptr;
    withdraw();
    return ran;
  }

 private:
  std::expected<void, std::string> setup(shell::WindowShell& window) {
    window_ = &window;
    dispatcher_.emplace(command_host(window));
    return {};
  }

  // The window closed or the program was asked to end: bridge.json no longer names a running bridge.
  void withdraw() {
    if (shared_) withdraw_announcement(*shared_->bridge);
  }

  CommandHost command_host(shell::WindowShell& window) {
    return CommandHost{
        .run_blocking = [this](std::function<void()> work) { runtime_.post_blocking(std::move(work)); },
        .post_to_window = shell::post_to_window_thread,
        // Only ever called from tasks on the window thread, which run while the window exists.
        .choose_folder =
            [&window](std::optional<std::filesystem::path> start, std::string title, FolderChosen done) {
              window.choose_folder(std::move(start), std::move(title), std::move(done));
            },
    };
  }

  bool on_command(std::string_view name, std::string_view args, shell::AnswerPage answer) {
    if (!dispatcher_ || !shared_) return false;
    return dispatcher_->dispatch(*shared_, name, args, [answer = std::move(answer)](CommandOutcome outcome) {
      answer(to_page_answer(std::move(outcome)));
    });
  }

  AppPaths folders_;
  Runtime runtime_{IO_THREADS, BLOCKING_THREADS};  // running file work finishes before the locks go
  std::optional<SharedState> shared_;
  std::optional<CommandDispatcher> dispatcher_;
  shell::WindowShell* window_ = nullptr;
  shell::ProgramLocks locks_;  // first to go: no raise request arrives for a window that has gone
};

}  // namespace
}  // namespace klangbro

int main(int argc, char** argv) {
  using namespace klangbro;
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  if (const auto launch = shell::check_launch_arguments(arguments); !launch) {
    print_error(launch.error());
    return 2;
  }
  // Until the window listens for it, a request to end is only remembered; the window then ends at once.
  platform::remember_end_requests();
  const auto folders = resolve_program_folders();
  if (!folders) {
    print_error("the program could not start: " + folders.error());
    return 1;
  }
  auto locks = shell::take_program_locks(std::array{folders->data_dir, folders->local_data_dir},
                                         platform::desktop_activation_token());
  if (!locks) {
    print_error(locks.error().message);
    return locks.error().handed_over ? 0 : 1;
  }

  std::optional<shell::ShellContext> context;
  const auto built = platform::run_on_thread_with_stack(CONTEXT_STACK_BYTES, [&context] {
    context =
        shell::ShellContext{shell::MAIN_WINDOW, shell::built_in_page_files(), shell::built_in_icons(), APP_IDENTIFIER};
  });
  if (!built) {
    print_error("unable to create thread with 8MiB stack");
    return 1;
  }
  Program program(*folders, std::move(*locks));
  program.start();
  if (const auto ran = program.run(*context); !ran) {
    print_error("the program could not start: " + ran.error());
    return 1;
  }
  return 0;
}
