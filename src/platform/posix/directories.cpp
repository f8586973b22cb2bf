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

// Creates the folder and any missing parents, each for the user alone.
SysResult<void> make_missing_folders(const path& folder) {
  std::error_code ignored;
  if (folder.empty() || std::filesystem::is_directory(folder, ignored)) return {};
  const path parent = folder.parent_path();
  if (parent != folder) {
    if (auto made = make_missing_folders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), posix::PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST) return posix::errno_error();
  return {};
}

}  // namespace

SysResult<void> create_directories(const path& folder) {
  if (auto made = make_missing_folders(folder); !made) return made;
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
