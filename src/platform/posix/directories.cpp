// Creating and listing folders.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

SysResult<void> create_directories(const path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error);
  // An existing file of that name is not a folder we can put anything in.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return posix::errno_error();
  if (!S_ISDIR(info.st_mode)) return last_system_error(ENOTDIR);
  return {};
}

SysResult<std::vector<DirEntry>> list_directory(const path& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return posix::errno_error();
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return posix::errno_error();
      break;
    }
    if (is_dot_entry(entry->d_name)) continue;
    path full = folder / entry->d_name;
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0) continue;  // vanished, a broken link, or no right to look
    entries.push_back({std::move(full), S_ISREG(info.st_mode)});
  }
  std::ranges::sort(entries, {}, &DirEntry::full_path);
  return entries;
}

}  // namespace klangbro::platform
