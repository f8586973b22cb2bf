#pragma once
// One program at a time per data folder: a lock file that the system releases when the holding process ends,
// however it ends, and a channel through which a later start asks the holder to bring its window to the front.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace klangbro::platform {

using std::filesystem::path;

// The lock file inside the locked folder. It stays when the program ends: removing it could let a later start
// lock a new file while a waiting one locks the old.
inline constexpr std::string_view INSTANCE_LOCK_FILE_NAME = "instance.lock";

// Runs on a thread of the lock's own, with the activation token the later start passed on (may be empty).
using RaiseRequested = std::function<void(const std::string& activation_token)>;

class InstanceLock {
 public:
  struct State;  // one per platform
  struct StateDeleter {
    void operator()(State* state) const;  // defined beside State
  };

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();  // stops listening and releases the lock

  // Takes the lock in folder, creating the folder and the lock file when missing. Nothing when another running
  // program holds it; that program's files are then left as they are.
  static SysResult<std::optional<InstanceLock>> take(const path& folder);

  // Starts answering later starts that ask this program to come to the front. Only the same user's programs
  // are heard. The lock is held whether or not this succeeds.
  SysResult<void> listen_for_raise(RaiseRequested on_raise);

 private:
  explicit InstanceLock(std::unique_ptr<State, StateDeleter> state);
  std::unique_ptr<State, StateDeleter> state_;
};

// Asks the program that holds the lock in folder to bring its window to the front, handing on the activation
// token. Waits a moment for a holder that has just taken the lock and is not listening yet. Writes nothing.
SysResult<void> ask_lock_holder_to_raise(const path& folder, std::string_view activation_token);

// The token the desktop gave this start for bringing a window to the front without being refused as focus
// stealing; empty when there is none. Only visible ASCII is handed on.
std::string desktop_activation_token();

}  // namespace klangbro::platform
