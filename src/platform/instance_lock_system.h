#pragma once
// What each system gives the instance lock: taking the lock file, listening on the raise channel named after
// it, and asking its holder. Defined in posix/instance_lock.cpp and windows/instance_lock.cpp; the lock's own
// steps, the same on every system, are in instance_lock.cpp.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/instance_lock.h"

namespace klangbro::platform::lock_system {

using HeldLock = std::unique_ptr<InstanceLock::State, InstanceLock::StateDeleter>;

// Opens the lock file (made when missing) and locks it without waiting: nothing when another program holds it.
SysResult<std::optional<HeldLock>> lock_exclusively(const path& lock_file);

// Answers raise requests on the channel of the held lock file for as long as the lock is held.
SysResult<void> listen_for_raise(InstanceLock::State& held, RaiseRequested on_raise);

// Sends the request on the channel of the lock file at `lock_file`.
SysResult<void> ask_holder_to_raise(const path& lock_file, std::string_view activation_token);

}  // namespace klangbro::platform::lock_system
