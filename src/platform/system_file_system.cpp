// The operating system's file system: each call goes to the free function of the same name.
#include "platform/file_system.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

class SystemFile final : public FileHandle {
 public:
  explicit SystemFile(File file) : file_(std::move(file)) {}
  SysResult<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> buffer) const override {
    return file_.read_at(offset, buffer);
  }
  SysResult<void> write_at(std::uint64_t offset, std::span<const std::byte> data) const override {
    return file_.write_at(offset, data);
  }
  SysResult<std::uint64_t> size() const override { return file_.size(); }
  SysResult<void> sync() const override { return file_.sync(); }
  void advise_sequential() const override { file_.advise_sequential(); }

 private:
  File file_;
};

SysResult<FileHandlePtr> as_handle(SysResult<File> opened) {
  if (!opened) return std::unexpected(opened.error());
  return std::make_unique<SystemFile>(std::move(*opened));
}

}  // namespace

SysResult<FileHandlePtr> SystemFileSystem::open_read(const path& file) { return as_handle(File::open_read(file)); }

SysResult<FileHandlePtr> SystemFileSystem::open_read_write(const path& file) {
  return as_handle(File::open_read_write(file));
}

SysResult<void> SystemFileSystem::copy_file_replace(const path& from, const path& to) {
  return platform::copy_file_replace(from, to);
}

SysResult<void> SystemFileSystem::copy_file_new_flushed(const path& from, const path& to) {
  return platform::copy_file_new_flushed(from, to);
}

SysResult<std::string> SystemFileSystem::read_whole_file(const path& file) { return platform::read_whole_file(file); }

SysResult<void> SystemFileSystem::write_whole_file(const path& file, std::string_view bytes, bool flush) {
  return platform::write_whole_file(file, bytes, flush);
}

SysResult<void> SystemFileSystem::append_to_file(const path& file, std::string_view bytes) {
  return platform::append_to_file(file, bytes);
}

SysResult<void> SystemFileSystem::create_directories(const path& folder) {
  return platform::create_directories(folder);
}

SysResult<std::vector<DirEntry>> SystemFileSystem::list_directory(const path& folder) {
  return platform::list_directory(folder);
}

bool SystemFileSystem::is_regular_file(const path& file) { return platform::is_regular_file(file); }

bool SystemFileSystem::exists(const path& entry) { return platform::exists(entry); }

SysResult<void> SystemFileSystem::remove_file(const path& file) { return platform::remove_file(file); }

SysResult<void> SystemFileSystem::move_replace(const path& from, const path& to) {
  return platform::move_replace(from, to);
}

SysResult<void> SystemFileSystem::move_no_replace(const path& from, const path& to) {
  return platform::move_no_replace(from, to);
}

SysResult<FileStamp> SystemFileSystem::file_stamp(const path& file) { return platform::file_stamp(file); }

SysResult<void> SystemFileSystem::set_modified_time(const path& file, std::int64_t unix_ns) {
  return platform::set_modified_time(file, unix_ns);
}

SysResult<std::uint32_t> SystemFileSystem::file_mode(const path& file) { return platform::file_mode(file); }

SysResult<void> SystemFileSystem::set_file_mode(const path& file, std::uint32_t mode) {
  return platform::set_file_mode(file, mode);
}

SysResult<std::string> SystemFileSystem::sha256_file_hex(const path& file) { return platform::sha256_file_hex(file); }

}  // namespace klangbro::platform
