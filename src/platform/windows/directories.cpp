// Creating and listing folders.
#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

struct FindCloser {
  void operator()(HANDLE search) const { ::FindClose(search); }
};

bool is_dot_entry(const wchar_t* name) { return std::wstring_view(name) == L"." || std::wstring_view(name) == L".."; }

SysResult<void> create_one_folder(const path& folder) {
  if (::CreateDirectoryW(windows::win32_path(folder).c_str(), nullptr)) return {};
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_ALREADY_EXISTS && windows::is_folder(folder)) return {};
  // An existing file of that name is not a folder we can put anything in.
  return windows::win32_error(failure == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : failure);
}

}  // namespace

// Made one level at a time through CreateDirectoryW, which takes long paths where std::filesystem does not.
// Nothing is flushed into the parents: a folder cannot be opened for flushing without rights a user may not
// have, and NTFS logs a new folder's name in its journal before CreateDirectoryW returns.
SysResult<void> create_directories(const path& folder) {
  if (folder.empty()) return windows::win32_error(ERROR_PATH_NOT_FOUND);
  if (windows::is_folder(folder)) return {};
  path made = folder.root_path();
  for (const auto& part : folder.relative_path()) {
    if (part.empty()) continue;
    made /= part;
    if (windows::is_folder(made)) continue;
    if (auto created = create_one_folder(made); !created) return created;
  }
  return {};
}

SysResult<std::vector<DirEntry>> list_directory(const path& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(windows::win32_path(folder / L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return windows::last_win32_error();
  std::unique_ptr<void, FindCloser> closing(search);
  std::vector<DirEntry> entries;
  do {
    if (is_dot_entry(found.cFileName)) continue;
    path full = folder / found.cFileName;
    DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      const auto target = windows::followed_attributes(full);
      if (!target) continue;  // a broken link, or no right to look
      attributes = target->dwFileAttributes;
    }
    const bool regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    entries.push_back({std::move(full), regular});
  } while (::FindNextFileW(search, &found));
  if (const DWORD failure = ::GetLastError(); failure != ERROR_NO_MORE_FILES) return windows::win32_error(failure);
  std::ranges::sort(entries, {}, &DirEntry::full_path);
  return entries;
}

}  // namespace klangbro::platform
