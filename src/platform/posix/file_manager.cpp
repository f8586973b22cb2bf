// Shows a folder or file in the desktop's file manager, or an address in the browser, through xdg-open.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "platform/system.h"

extern char** environ;

namespace klangbro::platform {
namespace {

class SpawnActions {
 public:
  SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// The file manager may outlive us; it must not inherit the bridge's listening socket or open archives.
int close_inherited_descriptors(SpawnActions& actions) {
  return ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
}

// Waits for the child in the background so that it never lingers as a zombie.
void reap_in_background(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// xdg-open's own exit statuses: it ends at once with one of these when it cannot hand the target on.
class OpenerCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "xdg-open"; }
  std::string message(int status) const override {
    switch (status) {
      case 1: return "xdg-open refused its argument (it ended with 1)";
      case 2: return "xdg-open did not find the folder (it ended with 2)";
      case 3: return "no program to show folders was found on this desktop (xdg-open ended with 3)";
      case 4: return "the desktop's file manager could not show the folder (xdg-open ended with 4)";
      default: return "xdg-open ended with " + std::to_string(status);
    }
  }
};

const std::error_category& opener_category() {
  static const OpenerCategory category;
  return category;
}

// Most desktops' xdg-open hands the target on and ends within a moment; without a file manager it ends at once
// with a failure. Waiting that long lets the window say "could not be opened" instead of nothing happening. An
// opener still running after the wait has started a program of its own: that counts as shown.
constexpr auto OPENER_ANSWER_WAIT = std::chrono::milliseconds(2000);
constexpr auto OPENER_POLL = std::chrono::milliseconds(20);

SysResult<void> await_opener(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + OPENER_ANSWER_WAIT;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return {};  // nothing left to wait for: the child was reaped elsewhere
    if (ended == child) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return std::unexpected(std::error_code(code, opener_category()));
    }
    std::this_thread::sleep_for(OPENER_POLL);
  }
  reap_in_background(child);
  return {};
}

// Starts xdg-open with one argument, which the caller has made sure cannot be read as an option.
SysResult<pid_t> start_xdg_open(std::string argument) {
  SpawnActions actions;
  if (!actions.ok()) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  if (int failed = close_inherited_descriptors(actions); failed != 0) return last_system_error(failed);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (int failed = ::posix_spawnp(&child, "xdg-open", actions.get(), nullptr, argv, environ); failed != 0)
    return last_system_error(failed);
  return child;
}

}  // namespace

SysResult<void> open_file_manager(const path& target) {
  // An absolute path never starts with "-", so xdg-open cannot take it for an option.
  std::error_code error;
  const path shown = std::filesystem::absolute(target, error);
  if (error) return std::unexpected(error);
  const auto child = start_xdg_open(shown.native());
  if (!child) return std::unexpected(child.error());
  return await_opener(*child);
}

SysResult<void> open_in_browser(std::string_view https_address) {
  if (!https_address.starts_with("https://")) return last_system_error(EINVAL);
  // Called on the window thread when a link is followed: the browser is started and never waited for.
  const auto child = start_xdg_open(std::string(https_address));
  if (!child) return std::unexpected(child.error());
  reap_in_background(*child);
  return {};
}

}  // namespace klangbro::platform
