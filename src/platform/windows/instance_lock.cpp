// The instance lock as a byte-range lock on the lock file (LockFileEx), which the system releases when the
// handle closes, so also when the process is killed. The handle is not inherited by programs the window starts.
#include "platform/instance_lock.h"

#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/windows/raise_pipe.h"

namespace klangbro::platform {

struct InstanceLock::State {
  windows::Handle lock_file;
  std::unique_ptr<windows::RaisePipeListener> listener;
};

InstanceLock::InstanceLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

SysResult<std::optional<InstanceLock>> InstanceLock::take(const path& folder) {
  if (auto made = platform::create_directories(folder); !made) return std::unexpected(made.error());
  const path lock_path = folder / INSTANCE_LOCK_FILE_NAME;
  windows::Handle file(::CreateFileW(lock_path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return windows::last_win32_error();
  OVERLAPPED first_byte{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte)) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return std::optional<InstanceLock>{};
    return windows::last_win32_error();
  }
  auto state = std::make_unique<State>();
  state->lock_file = std::move(file);
  return std::optional<InstanceLock>{InstanceLock(std::move(state))};
}

SysResult<void> InstanceLock::listen_for_raise(RaiseRequested on_raise) {
  const auto name = windows::raise_pipe_name(state_->lock_file.get());
  if (!name) return std::unexpected(name.error());
  auto listener = windows::RaisePipeListener::start(*name, std::move(on_raise));
  if (!listener) return std::unexpected(listener.error());
  state_->listener = std::move(*listener);
  return {};
}

SysResult<void> ask_lock_holder_to_raise(const path& folder, std::string_view activation_token) {
  const auto name = windows::raise_pipe_name(folder / INSTANCE_LOCK_FILE_NAME);
  if (!name) return std::unexpected(name.error());
  return windows::send_raise_request(*name, activation_token);
}

// Windows has no activation token: the later start lets the holder take the foreground instead.
std::string desktop_activation_token() { return {}; }

}  // namespace klangbro::platform
