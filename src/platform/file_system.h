#pragma once
// The file system as one object: every file call the core makes goes through the FileSystem it is given,
// so that tests can hand it a double that counts calls, fails one of them or stops at it as a crash would.
// The system's own implementation forwards to the free functions of platform/files.h.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace klangbro::platform {

// An open file handed out by a FileSystem; closed when destroyed. Same meaning as File's methods.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual SysResult<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> buffer) const = 0;
  virtual SysResult<void> write_at(std::uint64_t offset, std::span<const std::byte> data) const = 0;
  virtual SysResult<std::uint64_t> size() const = 0;
  virtual SysResult<void> sync() const = 0;
  virtual void advise_sequential() const = 0;
};

using FileHandlePtr = std::unique_ptr<FileHandle>;

// Each method means what the free function of the same name in platform/files.h (or platform/system.h for
// sha256_file_hex) means.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual SysResult<FileHandlePtr> open_read(const path& file) = 0;
  virtual SysResult<FileHandlePtr> open_read_write(const path& file) = 0;
  virtual SysResult<void> copy_file_replace(const path& from, const path& to) = 0;
  virtual SysResult<void> copy_file_new_flushed(const path& from, const path& to) = 0;
  virtual SysResult<std::string> read_whole_file(const path& file) = 0;
  virtual SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) = 0;
  virtual SysResult<void> append_to_file(const path& file, std::string_view bytes) = 0;
  virtual SysResult<void> create_directories(const path& folder) = 0;
  virtual SysResult<std::vector<DirEntry>> list_directory(const path& folder) = 0;
  virtual bool is_regular_file(const path& file) = 0;
  virtual bool exists(const path& entry) = 0;
  virtual SysResult<void> remove_file(const path& file) = 0;
  virtual SysResult<void> move_replace(const path& from, const path& to) = 0;
  virtual SysResult<void> move_no_replace(const path& from, const path& to) = 0;
  virtual SysResult<FileStamp> file_stamp(const path& file) = 0;
  virtual SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns) = 0;
  virtual SysResult<std::uint32_t> file_mode(const path& file) = 0;
  virtual SysResult<void> set_file_mode(const path& file, std::uint32_t mode) = 0;
  virtual SysResult<std::string> sha256_file_hex(const path& file) = 0;
};

// The operating system's file system.
class SystemFileSystem final : public FileSystem {
 public:
  SysResult<FileHandlePtr> open_read(const path& file) override;
  SysResult<FileHandlePtr> open_read_write(const path& file) override;
  SysResult<void> copy_file_replace(const path& from, const path& to) override;
  SysResult<void> copy_file_new_flushed(const path& from, const path& to) override;
  SysResult<std::string> read_whole_file(const path& file) override;
  SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) override;
  SysResult<void> append_to_file(const path& file, std::string_view bytes) override;
  SysResult<void> create_directories(const path& folder) override;
  SysResult<std::vector<DirEntry>> list_directory(const path& folder) override;
  bool is_regular_file(const path& file) override;
  bool exists(const path& entry) override;
  SysResult<void> remove_file(const path& file) override;
  SysResult<void> move_replace(const path& from, const path& to) override;
  SysResult<void> move_no_replace(const path& from, const path& to) override;
  SysResult<FileStamp> file_stamp(const path& file) override;
  SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns) override;
  SysResult<std::uint32_t> file_mode(const path& file) override;
  SysResult<void> set_file_mode(const path& file, std::uint32_t mode) override;
  SysResult<std::string> sha256_file_hex(const path& file) override;
};

// Hands every call to another FileSystem. A double derives from it and overrides only what it watches:
// before_call sees every call first, by name, including those of the handles it opens, and may refuse it;
// wrap_handle lets a double put its own HandleWrapper around each file it opens.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(std::shared_ptr<FileSystem> target) : target_(std::move(target)) {}

  SysResult<FileHandlePtr> open_read(const path& file) override;
  SysResult<FileHandlePtr> open_read_write(const path& file) override;
  SysResult<void> copy_file_replace(const path& from, const path& to) override;
  SysResult<void> copy_file_new_flushed(const path& from, const path& to) override;
  SysResult<std::string> read_whole_file(const path& file) override;
  SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) override;
  SysResult<void> append_to_file(const path& file, std::string_view bytes) override;
  SysResult<void> create_directories(const path& folder) override;
  SysResult<std::vector<DirEntry>> list_directory(const path& folder) override;
  bool is_regular_file(const path& file) override;
  bool exists(const path& entry) override;
  SysResult<void> remove_file(const path& file) override;
  SysResult<void> move_replace(const path& from, const path& to) override;
  SysResult<void> move_no_replace(const path& from, const path& to) override;
  SysResult<FileStamp> file_stamp(const path& file) override;
  SysResult<void> set_modified_time(const path& file, std::int64_t unix_ns) override;
  SysResult<std::uint32_t> file_mode(const path& file) override;
  SysResult<void> set_file_mode(const path& file, std::uint32_t mode) override;
  SysResult<std::string> sha256_file_hex(const path& file) override;

  FileSystem& target() { return *target_; }

  // A handle of the target, with before_call run first by each of its calls.
  class HandleWrapper : public FileHandle {
   public:
    HandleWrapper(FileSystemWrapper& owner, FileHandlePtr target) : owner_(owner), target_(std::move(target)) {}
    SysResult<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> buffer) const override;
    SysResult<void> write_at(std::uint64_t offset, std::span<const std::byte> data) const override;
    SysResult<std::uint64_t> size() const override;
    SysResult<void> sync() const override;
    void advise_sequential() const override;

   protected:
    FileSystemWrapper& owner_;
    FileHandlePtr target_;
  };

 protected:
  // Called before each call is handed on, with the call's name: the method's name, and "read_at", "write_at",
  // "size", "sync", "advise_sequential" on handles. A failure returned here is the call's answer and the call
  // is not made; for the calls that answer a plain yes or no (is_regular_file, exists) it means "no".
  virtual SysResult<void> before_call(std::string_view call) {
    (void)call;
    return {};
  }
  virtual FileHandlePtr wrap_handle(FileHandlePtr opened) {
    return std::make_unique<HandleWrapper>(*this, std::move(opened));
  }

 private:
  SysResult<FileHandlePtr> wrapped(SysResult<FileHandlePtr> opened);
  std::shared_ptr<FileSystem> target_;
};

}  // namespace klangbro::platform
