/*
 * Calls Win32 and hands back SysResult values whose errors carry the system's code in one shared
 * category, which supplies the text and the portable condition on demand. Paths pass through
 * win32_path before they reach the system, so opens and attribute queries treat long ones alike.
 * is_folder builds on followed_attributes, which calls open_file only when the entry is a reparse
 * point. The error code is read right after the failing call, before another call can replace it.
 */
#include "platform/windows/win32.h"

#include <string>

#include "platform/utf8.h"

namespace klangbro::platform::windows {
namespace {

constexpr std::size_t MAX_PLAIN_PATH = 247;  // CreateDirectoryW's limit; files allow 259

std::string system_description(DWORD code) {
  wchar_t* buffer = nullptr;
  // With the allocate flag the system stores a pointer to its own buffer, hence the cast of the
  // pointer's address. Inserts stay as raw placeholders, since no arguments are passed for them.
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "system error " + std::to_string(code);
  std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
  ::LocalFree(buffer);
  // Messages here begin in lower case and end without a full stop or line break.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u'.' || text.back() == u' '))
    text.pop_back();
  std::string described = utf8_from_utf16(text);
  // Lowers an ASCII capital only: "Access is denied." followed by a line break becomes "access is
  // denied".
  if (!described.empty() && described[0] >= 'A' && described[0] <= 'Z')
    described[0] = static_cast<char>(described[0] - 'A' + 'a');
  return described;
}

class Win32Category : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }

  std::string message(int code) const override {
    const auto error = static_cast<DWORD>(code);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
      return "the file is in use by another program (is the game running?)";
    return system_description(error);
  }

  // Lets callers compare with std::errc whatever the platform. A code not listed keeps its own
  // number and category, so it equals no std::errc value.
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (static_cast<DWORD>(code)) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH: return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED: return std::errc::permission_denied;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: return std::errc::device_or_resource_busy;
      case ERROR_DIRECTORY: return std::errc::not_a_directory;
      case ERROR_INVALID_PARAMETER: return std::errc::invalid_argument;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL: return std::errc::no_space_on_device;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY: return std::errc::not_enough_memory;
      default: return {code, *this};
    }
  }
};

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

const std::error_category& win32_category() {
  // Error categories compare by address, so every code must refer to this single instance.
  static const Win32Category category;
  return category;
}

std::wstring win32_path(const std::filesystem::path& p) {
  std::wstring text = p.native();
  // Relative paths stay as they are because the prefix is valid only before a full path.
  if (text.size() <= MAX_PLAIN_PATH || !p.is_absolute() || text.starts_with(L"\\\\?\\")) return text;
  // The prefix turns off the system's own clean-up of the path, so it is done here.
  std::wstring clean = p.lexically_normal().make_preferred().native();
  // A share swaps its two leading separators for the UNC form: \\server\share\a becomes
  // \\?\UNC\server\share\a, while C:\x\..\a becomes \\?\C:\a.
  if (clean.size() >= 2 && is_separator(clean[0]) && is_separator(clean[1])) return L"\\\\?\\UNC\\" + clean.substr(2);
  return L"\\\\?\\" + clean;
}

SysResult<Handle> open_file(const std::filesystem::path& file, DWORD access, DWORD disposition, DWORD flags) {
  Handle handle(::CreateFileW(win32_path(file).c_str(), access, SHARE_ALL, nullptr, disposition,
                              flags == 0 ? FILE_ATTRIBUTE_NORMAL : flags, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return last_win32_error();
  return handle;
}

SysResult<WIN32_FILE_ATTRIBUTE_DATA> followed_attributes(const std::filesystem::path& entry) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32_path(entry).c_str(), GetFileExInfoStandard, &data)) return last_win32_error();
  // Ordinary entries end here without being opened. A link whose target cannot be opened yields
  // that open's error, not the link's own attributes.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return data;
  // A link: ask the entry it leads to. Folders open only with backup semantics.
  auto target = open_file(entry, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!target) return std::unexpected(target.error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(target->get(), &info)) return last_win32_error();
  data.dwFileAttributes = info.dwFileAttributes;
  data.ftCreationTime = info.ftCreationTime;
  data.ftLastAccessTime = info.ftLastAccessTime;
  data.ftLastWriteTime = info.ftLastWriteTime;
  data.nFileSizeHigh = info.nFileSizeHigh;
  data.nFileSizeLow = info.nFileSizeLow;
  return data;
}

bool is_folder(const std::filesystem::path& entry) {
  // Any failure, a missing entry included, counts as not a folder.
  const auto data = followed_attributes(entry);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t unix_nanoseconds(FILETIME time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const auto epoch = static_cast<std::uint64_t>(FILETIME_TICKS_AT_1970);
  // The subtraction is unsigned and would wrap for earlier times. One tick past the epoch gives
  // 100.
  if (ticks < epoch) return 0;
  return (ticks - epoch) * 100;
}

SysResult<void> write_all(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB when each write
    // completes in full.
    const DWORD now = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes, now, &written, nullptr)) return last_win32_error();
    // A success that wrote nothing would otherwise repeat forever. Bytes from earlier rounds stay
    // written when a later one fails.
    if (written == 0) return win32_error(ERROR_WRITE_FAULT);
    bytes += written;
    size -= written;
  }
  return {};
}

}  // namespace klangbro::platform::windows
