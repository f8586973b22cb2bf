// Removing and moving files.
#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {

// Windows refuses to delete a read-only file; the attribute is cleared first, and put back if the delete
// still fails.
SysResult<void> remove_file(const path& file) {
  const std::wstring name = windows::win32_path(file);
  if (::DeleteFileW(name.c_str())) return {};
  const DWORD failure = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (failure != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0)
    return windows::win32_error(failure);
  if (!::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return windows::win32_error(failure);
  if (::DeleteFileW(name.c_str())) return {};
  const DWORD second_failure = ::GetLastError();
  (void)::SetFileAttributesW(name.c_str(), attributes);
  return windows::win32_error(second_failure);
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, so a power cut cannot bring back the old name.
SysResult<void> move_replace(const path& from, const path& to) {
  if (!::MoveFileExW(windows::win32_path(from).c_str(), windows::win32_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return windows::last_win32_error();
  return {};
}

// Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name itself (ERROR_ALREADY_EXISTS, which reads
// as file_exists), in the same step as the move, so a name another process takes at the same moment is never
// overwritten; MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk.
SysResult<void> move_no_replace(const path& from, const path& to) {
  if (!::MoveFileExW(windows::win32_path(from).c_str(), windows::win32_path(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return windows::last_win32_error();
  return {};
}

}  // namespace klangbro::platform
