#pragma once
// What every Windows file of the platform layer shares: owned handles, Win32 failures as error codes, wide
// paths that reach past MAX_PATH, and attributes that follow links.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/result.h"

namespace klangbro::platform::windows {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close_now();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close_now(); }

  HANDLE get() const { return handle_; }
  // Win32 calls fail with INVALID_HANDLE_VALUE or with null, depending on the call.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  void close_now() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Win32 error codes, described by the system (a file held by another program gets a text of our own).
const std::error_category& win32_category();
inline std::unexpected<std::error_code> win32_error(DWORD code) {
  return std::unexpected(std::error_code(static_cast<int>(code), win32_category()));
}
inline std::unexpected<std::error_code> last_win32_error() { return win32_error(::GetLastError()); }

// The path as Win32 calls take it: absolute paths of MAX_PATH or more get the "\\?\" prefix, so a game that
// sits deep still opens.
std::wstring win32_path(const std::filesystem::path& p);

// Every open shares reading, writing and deleting, as POSIX opens do; the running game's own open decides
// whether ours is refused.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
SysResult<Handle> open_file(const std::filesystem::path& file, DWORD access, DWORD disposition, DWORD flags = 0);

// The entry's attributes, size and write time, following a link to what it names.
SysResult<WIN32_FILE_ATTRIBUTE_DATA> followed_attributes(const std::filesystem::path& entry);
bool is_folder(const std::filesystem::path& entry);

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
inline constexpr std::int64_t FILETIME_TICKS_AT_1970 = 116444736000000000LL;
// Nanoseconds since 1970-01-01 UTC, 0 for anything earlier.
std::uint64_t unix_nanoseconds(FILETIME time);

// Writes every byte at the handle's current position.
SysResult<void> write_all(HANDLE handle, const char* bytes, std::size_t size);

}  // namespace klangbro::platform::windows
