#include "platform/posix/descriptor.h"

#include <fcntl.h>

namespace klangbro::platform::posix {

SysResult<Descriptor> open_descriptor(const char* file, int flags, int mode) {
  for (;;) {
    const int fd = ::open(file, flags | O_CLOEXEC, mode);
    if (fd >= 0) return Descriptor(fd);
    if (errno != EINTR) return errno_error();
  }
}

SysResult<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    if (written == 0) return last_system_error(EIO);  // no progress would loop for ever
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

SysResult<std::size_t> read_full(int fd, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd, buffer + filled, size - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

SysResult<void> sync_data(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno_error();
  }
  return {};
}

void sync_parent_folder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (auto fd = open_descriptor(folder.c_str(), O_RDONLY | O_DIRECTORY)) (void)sync_descriptor(fd->get());
}

SysResult<void> sync_descriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno_error();
  }
  return {};
}

}  // namespace klangbro::platform::posix
