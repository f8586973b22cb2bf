#pragma once
#include <filesystem>
// A file descriptor owned by one object, and the read/write loops every POSIX file operation shares.
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

#include "platform/result.h"

namespace klangbro::platform::posix {

// Everything the program creates is for its user alone: the settings hold token digests, the journal and the
// records hold paths under the user's home, the backups are copies of the game's archives.
inline constexpr mode_t PRIVATE_FILE_MODE = 0600;
inline constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      close_now();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close_now(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  void close_now() {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

inline std::unexpected<std::error_code> errno_error() { return last_system_error(errno); }

// Opens with O_CLOEXEC added, retrying when a signal interrupts the call.
SysResult<Descriptor> open_descriptor(const char* file, int flags, int mode = 0);
// Writes every byte at the current position, going on after short writes and interruptions.
SysResult<void> write_all(int fd, std::string_view bytes);
// Reads up to size bytes at the current position; fewer only at the end of the file.
SysResult<std::size_t> read_full(int fd, char* buffer, std::size_t size);
// fdatasync, retried when interrupted: the file's data and what is needed to read it back (its size, its
// blocks) reach the disk, without waiting for a journal commit when only its times changed. An in-place
// write into an archive then does not wait for the disk to take unrelated files, such as a fresh backup.
SysResult<void> sync_data(int fd);
// Makes a file's name (a new file, a move) durable by flushing the folder that holds it. Best effort: some file
// systems refuse fsync on a folder.
void sync_parent_folder(const std::filesystem::path& file);
// fsync, retried when interrupted.
SysResult<void> sync_descriptor(int fd);

}  // namespace klangbro::platform::posix
