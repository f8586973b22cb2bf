// What kind of entry a path names, and its size and time. Links are followed.
#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

// A negative test: whatever is neither a folder nor a device counts as regular, so a read-only or
// hidden file still passes.
bool is_regular(DWORD attributes) { return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0; }

}  // namespace

bool is_regular_file(const path& file) {
  const auto data = windows::followed_attributes(file);
  return data && is_regular(data->dwFileAttributes);
}

bool exists(const path& entry) { return windows::followed_attributes(entry).has_value(); }

SysResult<FileStamp> file_stamp(const path& file) {
  const auto data = windows::followed_attributes(file);
  if (!data) return std::unexpected(data.error());
  FileStamp stamp;
  // The size comes in two 32-bit halves. The high one is widened before the shift, or its bits
  // would be lost: high 1 and low 5 give 4294967301.
  stamp.size = (static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
  stamp.modified_ns = windows::unix_nanoseconds(data->ftLastWriteTime);
  return stamp;
}

SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns) {
  // A tick is 100 ns, so finer detail is dropped: 250 ns after 1970 becomes 2 ticks past the base.
  const std::int64_t ticks = windows::FILETIME_TICKS_AT_1970 + unix_ns / 100;
  if (ticks < 0) return windows::win32_error(ERROR_INVALID_PARAMETER);
  // Backup semantics let a folder be opened too.
  auto handle = windows::open_file(file, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!handle) return std::unexpected(handle.error());
  FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
  // The null arguments leave the creation and last access times as they are.
  if (!::SetFileTime(handle->get(), nullptr, nullptr, &written)) return windows::last_win32_error();
  return {};
}

SysResult<std::uint32_t> file_mode(const path& file) {
  if (const auto data = windows::followed_attributes(file); !data) return std::unexpected(data.error());
  return 0;
}

// The mode is ignored, yet a path that cannot be looked up still fails.
SysResult<void> set_file_mode(const path& file, std::uint32_t mode) {
  (void)mode;
  if (const auto data = windows::followed_attributes(file); !data) return std::unexpected(data.error());
  return {};
}

}  // namespace klangbro::platform
