// The instance lock's system part as an advisory whole-file lock (flock), which the kernel drops with the last
// descriptor, so also when the process is killed. The descriptor is closed on exec, so a program the window starts (the
// file manager) never keeps the lock alive.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <utility>

#include "platform/instance_lock_system.h"
#include "platform/posix/raise_channel.h"
#include "platform/raise_request.h"

namespace klangbro::platform {

struct InstanceLock::State {
  posix::Descriptor lock_file;
  std::unique_ptr<posix::RaiseListener> listener;
};

void InstanceLock::StateDeleter::operator()(State* state) const { delete state; }

namespace lock_system {

SysResult<std::optional<HeldLock>> lock_exclusively(const path& lock_file) {
  auto file = posix::open_descriptor(lock_file.c_str(), O_RDONLY | O_CREAT, 0644);
  if (!file) return std::unexpected(file.error());
  while (::flock(file->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<HeldLock>{};
    if (errno != EINTR) return posix::errno_error();
  }
  HeldLock held(new InstanceLock::State{std::move(*file), nullptr});
  return std::optional<HeldLock>{std::move(held)};
}

SysResult<void> listen_for_raise(InstanceLock::State& held, RaiseRequested on_raise) {
  const auto name = posix::raise_channel_name(held.lock_file.get());
  if (!name) return std::unexpected(name.error());
  auto listener = posix::RaiseListener::start(*name, std::move(on_raise));
  if (!listener) return std::unexpected(listener.error());
  held.listener = std::move(*listener);
  return {};
}

SysResult<void> ask_holder_to_raise(const path& lock_file, std::string_view activation_token) {
  const auto name = posix::raise_channel_name(lock_file);
  if (!name) return std::unexpected(name.error());
  return posix::send_raise_request(*name, activation_token);
}

}  // namespace lock_system

std::string desktop_activation_token() {
  // Wayland's activation token, else the X11 startup-notification id, as the launcher set them.
  for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && is_valid_activation_token(value)) return value;
  }
  return {};
}

}  // namespace klangbro::platform
