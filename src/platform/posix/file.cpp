// An open file: positioned reads and writes that survive interruptions and short transfers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {
namespace {

int descriptor(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, NO_NATIVE_HANDLE)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    posix::Descriptor closing(descriptor(handle_));
    handle_ = std::exchange(other.handle_, NO_NATIVE_HANDLE);
  }
  return *this;
}

File::~File() { posix::Descriptor closing(descriptor(handle_)); }

SysResult<File> File::open_read(const path& file) {
  auto fd = posix::open_descriptor(file.c_str(), O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  return File(fd->release());
}

SysResult<File> File::open_read_write(const path& file) {
  auto fd = posix::open_descriptor(file.c_str(), O_RDWR);
  if (!fd) return std::unexpected(fd.error());
  return File(fd->release());
}

SysResult<std::size_t> File::read_at(std::uint64_t offset, std::span<std::byte> buffer) const {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::pread(descriptor(handle_), buffer.data() + filled, buffer.size() - filled,
                                static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return posix::errno_error();
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

SysResult<void> File::write_at(std::uint64_t offset, std::span<const std::byte> data) const {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t wrote =
        ::pwrite(descriptor(handle_), data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return posix::errno_error();
    }
    if (wrote == 0) return last_system_error(EIO);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

SysResult<std::uint64_t> File::size() const {
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return posix::errno_error();
  return static_cast<std::uint64_t>(info.st_size);
}

SysResult<void> File::sync() const { return posix::sync_data(descriptor(handle_)); }

void File::advise_sequential() const { (void)::posix_fadvise(descriptor(handle_), 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace klangbro::platform
