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

// The folders of the path that do not exist yet, innermost first.
std::vector<path> missing_folders(const path& folder) {
  std::vector<path> missing;
  struct stat info {};
  for (path at = folder; !at.empty() && ::stat(at.c_str(), &info) != 0; at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  return missing;
}

}  // namespace

SysResult<void> create_directories(const path& folder) {
  const std::vector<path> missing = missing_folders(folder);
  // Outermost first, each for the user alone.
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    if (::mkdir(made->c_str(), posix::PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST) return posix::errno_error();
  }
  // A new folder's name lives in its parent: without flushing the parents, a power cut could take the folder
  // away again with the files already flushed into it.
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) posix::sync_parent_folder(*made);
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
