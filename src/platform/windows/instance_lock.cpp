// The instance lock's system part as a byte-range lock on the lock file (LockFileEx), which the system releases when
// the handle closes, so also when the process is killed. The handle is not inherited by programs the window starts.
#include "platform/instance_lock.h"

#include <windows.h>

#include <utility>

#include "platform/instance_lock_system.h"
#include "platform/windows/raise_pipe.h"

namespace klangbro::platform {

struct InstanceLock::State {
  windows::Handle lock_file;
  std::unique_ptr<windows::RaisePipeListener> listener;
};

void InstanceLock::StateDeleter::operator()(State* state) const { delete state; }

namespace lock_system {

SysResult<std::optional<HeldLock>> lock_exclusively(const path& lock_file) {
  windows::Handle file(::CreateFileW(lock_file.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return windows::last_win32_error();
  OVERLAPPED first_byte{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte)) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return std::optional<HeldLock>{};
    return windows::last_win32_error();
  }
  HeldLock held(new InstanceLock::State{std::move(file), nullptr});
  return std::optional<HeldLock>{std::move(held)};
}

SysResult<void> listen_for_raise(InstanceLock::State& held, RaiseRequested on_raise) {
  const auto name = windows::raise_pipe_name(held.lock_file.get());
  if (!name) return std::unexpected(name.error());
  auto listener = windows::RaisePipeListener::start(*name, std::move(on_raise));
  if (!listener) return std::unexpected(listener.error());
  held.listener = std::move(*listener);
  return {};
}

SysResult<void> ask_holder_to_raise(const path& lock_file, std::string_view activation_token) {
  const auto name = windows::raise_pipe_name(lock_file);
  if (!name) return std::unexpected(name.error());
  return windows::send_raise_request(*name, activation_token);
}

}  // namespace lock_system

// Windows has no activation token: the later start lets the holder take the foreground instead.
std::string desktop_activation_token() { return {}; }

}  // namespace klangbro::platform
