// A FileSystem that hands every call on to another, after asking before_call.
#include "platform/file_system.h"

namespace klangbro::platform {

SysResult<FileHandlePtr> FileSystemWrapper::wrapped(SysResult<FileHandlePtr> opened) {
  if (!opened) return opened;
  return wrap_handle(std::move(*opened));
}

SysResult<FileHandlePtr> FileSystemWrapper::open_read(const path& file) {
  if (auto refused = before_call("open_read"); !refused) return std::unexpected(refused.error());
  return wrapped(target_->open_read(file));
}

SysResult<FileHandlePtr> FileSystemWrapper::open_read_write(const path& file) {
  if (auto refused = before_call("open_read_write"); !refused) return std::unexpected(refused.error());
  return wrapped(target_->open_read_write(file));
}

SysResult<void> FileSystemWrapper::copy_file_replace(const path& from, const path& to) {
  if (auto refused = before_call("copy_file_replace"); !refused) return refused;
  return target_->copy_file_replace(from, to);
}

SysResult<void> FileSystemWrapper::copy_file_new_flushed(const path& from, const path& to) {
  if (auto refused = before_call("copy_file_new_flushed"); !refused) return refused;
  return target_->copy_file_new_flushed(from, to);
}

SysResult<std::string> FileSystemWrapper::read_whole_file(const path& file) {
  if (auto refused = before_call("read_whole_file"); !refused) return std::unexpected(refused.error());
  return target_->read_whole_file(file);
}

SysResult<void> FileSystemWrapper::write_whole_file(const path& file, std::string_view bytes, bool flush) {
  if (auto refused = before_call("write_whole_file"); !refused) return refused;
  return target_->write_whole_file(file, bytes, flush);
}

SysResult<void> FileSystemWrapper::append_to_file(const path& file, std::string_view bytes) {
  if (auto refused = before_call("append_to_file"); !refused) return refused;
  return target_->append_to_file(file, bytes);
}

SysResult<void> FileSystemWrapper::create_directories(const path& folder) {
  if (auto refused = before_call("create_directories"); !refused) return refused;
  return target_->create_directories(folder);
}

SysResult<std::vector<DirEntry>> FileSystemWrapper::list_directory(const path& folder) {
  if (auto refused = before_call("list_directory"); !refused) return std::unexpected(refused.error());
  return target_->list_directory(folder);
}

bool FileSystemWrapper::is_regular_file(const path& file) {
  return before_call("is_regular_file").has_value() && target_->is_regular_file(file);
}

bool FileSystemWrapper::exists(const path& entry) {
  return before_call("exists").has_value() && target_->exists(entry);
}

SysResult<void> FileSystemWrapper::remove_file(const path& file) {
  if (auto refused = before_call("remove_file"); !refused) return refused;
  return target_->remove_file(file);
}

SysResult<void> FileSystemWrapper::move_replace(const path& from, const path& to) {
  if (auto refused = before_call("move_replace"); !refused) return refused;
  return target_->move_replace(from, to);
}

SysResult<void> FileSystemWrapper::move_no_replace(const path& from, const path& to) {
  if (auto refused = before_call("move_no_replace"); !refused) return refused;
  return target_->move_no_replace(from, to);
}

SysResult<FileStamp> FileSystemWrapper::file_stamp(const path& file) {
  if (auto refused = before_call("file_stamp"); !refused) return std::unexpected(refused.error());
  return target_->file_stamp(file);
}

SysResult<void> FileSystemWrapper::set_modified_time(const path& file, std::int64_t unix_ns) {
  if (auto refused = before_call("set_modified_time"); !refused) return refused;
  return target_->set_modified_time(file, unix_ns);
}

SysResult<std::uint32_t> FileSystemWrapper::file_mode(const path& file) {
  if (auto refused = before_call("file_mode"); !refused) return std::unexpected(refused.error());
  return target_->file_mode(file);
}

SysResult<void> FileSystemWrapper::set_file_mode(const path& file, std::uint32_t mode) {
  if (auto refused = before_call("set_file_mode"); !refused) return refused;
  return target_->set_file_mode(file, mode);
}

SysResult<std::string> FileSystemWrapper::sha256_file_hex(const path& file) {
  if (auto refused = before_call("sha256_file_hex"); !refused) return std::unexpected(refused.error());
  return target_->sha256_file_hex(file);
}

SysResult<std::size_t> FileSystemWrapper::HandleWrapper::read_at(std::uint64_t offset,
                                                                 std::span<std::byte> buffer) const {
  if (auto refused = owner_.before_call("read_at"); !refused) return std::unexpected(refused.error());
  return target_->read_at(offset, buffer);
}

SysResult<void> FileSystemWrapper::HandleWrapper::write_at(std::uint64_t offset,
                                                           std::span<const std::byte> data) const {
  if (auto refused = owner_.before_call("write_at"); !refused) return refused;
  return target_->write_at(offset, data);
}

SysResult<std::uint64_t> FileSystemWrapper::HandleWrapper::size() const {
  if (auto refused = owner_.before_call("size"); !refused) return std::unexpected(refused.error());
  return target_->size();
}

SysResult<void> FileSystemWrapper::HandleWrapper::sync() const {
  if (auto refused = owner_.before_call("sync"); !refused) return refused;
  return target_->sync();
}

void FileSystemWrapper::HandleWrapper::advise_sequential() const {
  if (owner_.before_call("advise_sequential")) target_->advise_sequential();
}

}  // namespace klangbro::platform
