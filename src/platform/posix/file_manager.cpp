// Shows a folder or file in the desktop's file manager, or an address in the browser, through xdg-open.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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

// Starts xdg-open with one argument, which the caller has made sure cannot be read as an option.
SysResult<void> spawn_xdg_open(std::string argument) {
  SpawnActions actions;
  if (!actions.ok()) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  if (int failed = close_inherited_descriptors(actions); failed != 0) return last_system_error(failed);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (int failed = ::posix_spawnp(&child, "xdg-open", actions.get(), nullptr, argv, environ); failed != 0)
    return last_system_error(failed);
  reap_in_background(child);
  return {};
}

}  // namespace

SysResult<void> open_file_manager(const path& target) {
  // An absolute path never starts with "-", so xdg-open cannot take it for an option.
  std::error_code error;
  const path shown = std::filesystem::absolute(target, error);
  if (error) return std::unexpected(error);
  return spawn_xdg_open(shown.native());
}

SysResult<void> open_in_browser(std::string_view https_address) {
  if (!https_address.starts_with("https://")) return last_system_error(EINVAL);
  return spawn_xdg_open(std::string(https_address));
}

}  // namespace klangbro::platform
