#pragma once
// File-system operations the core needs. Implemented once per platform (posix/ and windows/).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace klangbro::platform {

using std::filesystem::path;

// The system's own handle of an open file, held opaquely; -1 is never a valid one.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle NO_NATIVE_HANDLE = -1;

// An open file; closed when destroyed. Never created or truncated by open_read/open_read_write.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  static SysResult<File> open_read(const path& file);
  static SysResult<File> open_read_write(const path& file);

  // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
  SysResult<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> buffer) const;
  // Writes every byte of data at offset.
  SysResult<void> write_at(std::uint64_t offset, std::span<const std::byte> data) const;
  SysResult<std::uint64_t> size() const;
  // Asks the system to put the file's data on the disk.
  SysResult<void> sync() const;
  // Tells the system the file will be read front to back (a hint; failures are ignored).
  void advise_sequential() const;

 private:
  explicit File(NativeHandle handle) : handle_(handle) {}
  NativeHandle handle_ = NO_NATIVE_HANDLE;
};

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t modified_ns = 0;  // nanoseconds since 1970-01-01 UTC, 0 for anything earlier
};

struct DirEntry {
  path full_path;
  bool regular = false;
};

// Copies the whole file, replacing the destination, with the system's own copy where it has one.
// Refuses (invalid argument) a destination that is the source itself, which the copy would erase.
SysResult<void> copy_file_replace(const path& from, const path& to);
// Copies the whole file to a destination that must not exist yet, then flushes it to disk.
// When the copy fails, the partly written destination is removed again.
SysResult<void> copy_file_new_flushed(const path& from, const path& to);
SysResult<std::string> read_whole_file(const path& file);
// Creates or truncates the file and writes bytes; with flush, the data is on disk before it returns.
SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush);
// Appends bytes with one write-everything call, creating the file when missing; never truncates.
SysResult<void> append_to_file(const path& file, std::string_view bytes);
SysResult<void> create_directories(const path& folder);
// Entries sorted by path; links are followed, and entries that cannot be looked at are left out.
SysResult<std::vector<DirEntry>> list_directory(const path& folder);
bool is_regular_file(const path& file);
bool exists(const path& entry);
// Deletes a file, also when it is read-only.
SysResult<void> remove_file(const path& file);
// Moves a file over another, replacing it in one step; the new name is flushed to disk.
SysResult<void> move_replace(const path& from, const path& to);
// Moves a file to a name that must not exist yet (EEXIST when it does, also when another process takes the
// name at the same moment); the new name is flushed to disk.
SysResult<void> move_no_replace(const path& from, const path& to);
SysResult<FileStamp> file_stamp(const path& file);
// Sets the file's modification time, in nanoseconds since 1970-01-01 UTC (negative for earlier times); the
// system keeps it to its own precision (100 ns on Windows).
SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns);
// The file's permission bits (07777) as the system keeps them; 0 on Windows, where a file's rights come
// from its folder.
SysResult<std::uint32_t> file_mode(const path& file);
// Sets the permission bits (07777); nothing to do on Windows.
SysResult<void> set_file_mode(const path& file, std::uint32_t mode);

// The path as UTF-8 text; what the system's path holds that is not valid Unicode becomes U+FFFD.
std::string path_text(const path& p);
// The path that UTF-8 text names: the one way to build a path from text read from settings, the registry,
// files or requests (the narrow path constructor reads the system's code page on Windows, not UTF-8).
path path_from_text(std::string_view utf8);

}  // namespace klangbro::platform
