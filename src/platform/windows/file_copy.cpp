// Whole-file copies through CopyFileExW, which also keeps the source's attributes.
#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

SysResult<FileIdentity> identity_of(const path& file) {
  auto handle = windows::open_file(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!handle) return std::unexpected(handle.error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle->get(), &info)) return windows::last_win32_error();
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// True when both names lead to one file (another spelling, a link), which copying would destroy.
SysResult<bool> same_file(const path& from, const path& to) {
  auto source = identity_of(from);
  if (!source) return std::unexpected(source.error());
  auto destination = identity_of(to);
  if (!destination) return false;  // no destination yet, or one we cannot look at: the copy will tell
  return *source == *destination;
}

SysResult<void> copy(const path& from, const path& to, DWORD flags) {
  if (!::CopyFileExW(windows::win32_path(from).c_str(), windows::win32_path(to).c_str(), nullptr, nullptr, nullptr,
                     flags))
    return windows::last_win32_error();
  return {};
}

// CopyFileExW carries a read-only attribute over; the copy is the program's own and must take a flush.
SysResult<void> flush_file(const path& file) {
  const std::wstring name = windows::win32_path(file);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    (void)::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  auto handle = windows::open_file(file, GENERIC_WRITE, OPEN_EXISTING);
  if (!handle) return std::unexpected(handle.error());
  if (!::FlushFileBuffers(handle->get())) return windows::last_win32_error();
  return {};
}

}  // namespace

SysResult<void> copy_file_replace(const path& from, const path& to) {
  auto same = same_file(from, to);
  if (!same) return std::unexpected(same.error());
  if (*same) return windows::win32_error(ERROR_INVALID_PARAMETER);
  return copy(from, to, 0);
}

SysResult<void> copy_file_new_flushed(const path& from, const path& to) {
  auto copied = copy(from, to, COPY_FILE_FAIL_IF_EXISTS);
  if (!copied) {
    // The file that was there before is not ours to remove; anything else is a half-made copy.
    if (copied.error().value() != ERROR_FILE_EXISTS) (void)remove_file(to);
    return copied;
  }
  if (auto flushed = flush_file(to); !flushed) {
    (void)remove_file(to);
    return flushed;
  }
  return {};
}

}  // namespace klangbro::platform
