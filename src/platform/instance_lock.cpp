// The instance lock's steps, the same on every system; instance_lock_system.h names the system's parts.
#include "platform/instance_lock.h"

#include <utility>

#include "platform/files.h"
#include "platform/instance_lock_system.h"

namespace klangbro::platform {

InstanceLock::InstanceLock(std::unique_ptr<State, StateDeleter> state) : state_(std::move(state)) {}
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

SysResult<std::optional<InstanceLock>> InstanceLock::take(const path& folder) {
  if (auto made = platform::create_directories(folder); !made) return std::unexpected(made.error());
  auto held = lock_system::lock_exclusively(folder / INSTANCE_LOCK_FILE_NAME);
  if (!held) return std::unexpected(held.error());
  if (!*held) return std::optional<InstanceLock>{};
  return std::optional<InstanceLock>{InstanceLock(std::move(**held))};
}

SysResult<void> InstanceLock::listen_for_raise(RaiseRequested on_raise) {
  return lock_system::listen_for_raise(*state_, std::move(on_raise));
}

SysResult<void> ask_lock_holder_to_raise(const path& folder, std::string_view activation_token) {
  return lock_system::ask_holder_to_raise(folder / INSTANCE_LOCK_FILE_NAME, activation_token);
}

}  // namespace klangbro::platform
