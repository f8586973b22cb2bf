// What kind of entry a path names, and its size and time. Links are followed, as stat does.
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {

bool is_regular_file(const path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists(const path& entry) {
  struct stat info {};
  return ::stat(entry.c_str(), &info) == 0;
}

SysResult<FileStamp> file_stamp(const path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return posix::errno_error();
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  if (info.st_mtim.tv_sec >= 0) {
    stamp.modified_ns = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000ULL +
                        static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  }
  return stamp;
}

}  // namespace klangbro::platform
