// Whole-file copies: the kernel's in-file copy first, a plain read/write loop where it is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {
namespace {

constexpr std::size_t COPY_CHUNK = 1 << 20;

// Errors with which copy_file_range says "not here" (other file system, old kernel, special files)
// rather than "the copy failed".
bool kernel_copy_refused(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL || error == EPERM;
}

SysResult<off_t> copy_by_read_write(int from, int to, off_t offset) {
  std::vector<char> buffer(COPY_CHUNK);
  for (;;) {
    ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return posix::errno_error();
    }
    if (got == 0) return offset;
    if (auto written = posix::write_all(to, {buffer.data(), static_cast<std::size_t>(got)}); !written)
      return std::unexpected(written.error());
    offset += got;
  }
}

// Copies from the start of `from` over `to` from its start (both positioned at 0 by the caller);
// returns the number of bytes copied.
SysResult<off_t> copy_contents(int from, int to) {
  off_t offset = 0;
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, COPY_CHUNK * 64, 0);
    if (copied > 0) {
      offset += copied;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && !kernel_copy_refused(errno)) return posix::errno_error();
    // At the end, or refused: some file systems report 0 without copying, so finish with plain reads,
    // which stop at the true end of the file. The destination's position is already at `offset`.
    return copy_by_read_write(from, to, offset);
  }
}

SysResult<bool> same_file(int a, int b) {
  struct stat first {
  }, second{};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return posix::errno_error();
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

SysResult<void> copy_file_replace(const path& from, const path& to) {
  auto source = posix::open_descriptor(from.c_str(), O_RDONLY);
  if (!source) return std::unexpected(source.error());
  // Truncation waits until we know the destination is not the source itself, which it would erase.
  auto destination = posix::open_descriptor(to.c_str(), O_WRONLY | O_CREAT, posix::PRIVATE_FILE_MODE);
  if (!destination) return std::unexpected(destination.error());
  auto same = same_file(source->get(), destination->get());
  if (!same) return std::unexpected(same.error());
  if (*same) return last_system_error(EINVAL);
  // Written over in place and cut to length afterwards: truncating to zero first makes ext4 push the
  // whole new copy to disk at close (its replace-by-truncate heuristic), which a backup does not need.
  auto copied = copy_contents(source->get(), destination->get());
  if (!copied) return std::unexpected(copied.error());
  if (::ftruncate(destination->get(), *copied) != 0) return posix::errno_error();
  return {};
}

SysResult<void> copy_file_new_flushed(const path& from, const path& to) {
  auto source = posix::open_descriptor(from.c_str(), O_RDONLY);
  if (!source) return std::unexpected(source.error());
  auto destination = posix::open_descriptor(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, posix::PRIVATE_FILE_MODE);
  if (!destination) return std::unexpected(destination.error());
  SysResult<void> copied;
  if (auto length = copy_contents(source->get(), destination->get()); !length) copied = std::unexpected(length.error());
  if (copied) copied = posix::sync_data(destination->get());
  if (copied) {
    posix::sync_parent_folder(to);
    return {};
  }
  // A half-made copy must not pass for a complete one later; we created it, so it goes.
  destination = posix::Descriptor();
  ::unlink(to.c_str());
  return copied;
}

}  // namespace klangbro::platform
