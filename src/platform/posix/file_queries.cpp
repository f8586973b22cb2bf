// What kind of entry a path names, and its size and time. Links are followed, as stat does.
#include <fcntl.h>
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

SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns) {
  constexpr std::int64_t PER_SECOND = 1'000'000'000;
  std::int64_t seconds = unix_ns / PER_SECOND, rest = unix_ns % PER_SECOND;
  if (rest < 0) {
    --seconds;
    rest += PER_SECOND;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(rest)}};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) return posix::errno_error();
  return {};
}

SysResult<std::uint32_t> file_mode(const path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return posix::errno_error();
  return static_cast<std::uint32_t>(info.st_mode & 07777);
}

SysResult<void> set_file_mode(const path& file, std::uint32_t mode) {
  if (::chmod(file.c_str(), static_cast<mode_t>(mode & 07777)) != 0) return posix::errno_error();
  return {};
}

}  // namespace klangbro::platform
