// Reading, writing and appending whole files.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {

SysResult<std::string> read_whole_file(const path& file) {
  auto fd = posix::open_descriptor(file.c_str(), O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return posix::errno_error();
  std::string bytes;
  // The size is only a hint: the file may grow or shrink while it is read, so read until the end.
  std::size_t chunk = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
  for (;;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + chunk);
    auto got = posix::read_full(fd->get(), bytes.data() + before, chunk);
    if (!got) return std::unexpected(got.error());
    bytes.resize(before + *got);
    if (*got < chunk) return bytes;
    chunk = std::max<std::size_t>(chunk, 65536);
  }
}

SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) {
  auto fd = posix::open_descriptor(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, posix::PRIVATE_FILE_MODE);
  if (!fd) return std::unexpected(fd.error());
  if (auto written = posix::write_all(fd->get(), bytes); !written) return written;
  if (flush) return posix::sync_data(fd->get());
  return {};
}

SysResult<void> append_to_file(const path& file, std::string_view bytes) {
  auto fd = posix::open_descriptor(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, posix::PRIVATE_FILE_MODE);
  if (!fd) return std::unexpected(fd.error());
  return posix::write_all(fd->get(), bytes);
}

}  // namespace klangbro::platform
