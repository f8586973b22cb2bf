// The instance lock as an advisory whole-file lock (flock), which the kernel drops with the last descriptor,
// so also when the process is killed. The descriptor is closed on exec, so a program the window starts (the
// file manager) never keeps the lock alive.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/posix/raise_channel.h"
#include "platform/raise_request.h"

namespace klangbro::platform {

struct InstanceLock::State {
  posix::Descriptor lock_file;
  std::unique_ptr<posix::RaiseListener> listener;
};

InstanceLock::InstanceLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

SysResult<std::optional<InstanceLock>> InstanceLock::take(const path& folder) {
  if (auto made = platform::create_directories(folder); !made) return std::unexpected(made.error());
  auto file = posix::open_descriptor((folder / INSTANCE_LOCK_FILE_NAME).c_str(), O_RDONLY | O_CREAT, 0644);
  if (!file) return std::unexpected(file.error());
  while (::flock(file->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>{};
    if (errno != EINTR) return posix::errno_error();
  }
  auto state = std::make_unique<State>();
  state->lock_file = std::move(*file);
  return std::optional<InstanceLock>{InstanceLock(std::move(state))};
}

SysResult<void> InstanceLock::listen_for_raise(RaiseRequested on_raise) {
  const auto name = posix::raise_channel_name(state_->lock_file.get());
  if (!name) return std::unexpected(name.error());
  auto listener = posix::RaiseListener::start(*name, std::move(on_raise));
  if (!listener) return std::unexpected(listener.error());
  state_->listener = std::move(*listener);
  return {};
}

SysResult<void> ask_lock_holder_to_raise(const path& folder, std::string_view activation_token) {
  const auto name = posix::raise_channel_name(folder / INSTANCE_LOCK_FILE_NAME);
  if (!name) return std::unexpected(name.error());
  return posix::send_raise_request(*name, activation_token);
}

std::string desktop_activation_token() {
  // Wayland's activation token, else the X11 startup-notification id, as the launcher set them.
  for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && is_valid_activation_token(value)) return value;
  }
  return {};
}

}  // namespace klangbro::platform
