#pragma once
// A file system double for fault injection: counts every file call the core makes and, where its rule says
// so, fails one with "no space" or "I/O error", refuses it as a file in use by another program (before it
// changes anything, or after it wrote, as Windows refuses a new copy's flush), or stops there as a crash would. A call
// that fails while writing leaves what a real system may leave: the first half of its bytes written. After a crash
// every later call fails, so nothing more reaches the disk, as when the process is gone.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#ifdef _WIN32
#include "platform/windows/win32.h"
#endif

namespace klangbro::test {

// InUseAfterWriting and NoSpaceAfterWriting: the call wrote the first half of its bytes, then was refused as a
// file in use (or the disk was full), and its own clean-up was refused too, so the half stays (a new copy
// whose flush, or whose last bytes, failed while a scanner held it).
enum class Fault { NoSpace, IoError, InUse, InUseAfterWriting, NoSpaceAfterWriting, Crash };

// The system's refusal of a file another program holds: a sharing violation on Windows, EBUSY elsewhere.
inline std::error_code in_use_error() {
#ifdef _WIN32
  return std::error_code(ERROR_SHARING_VIOLATION, platform::windows::win32_category());
#else
  return std::error_code(EBUSY, std::system_category());
#endif
}

inline std::string_view fault_name(Fault fault) {
  switch (fault) {
    case Fault::NoSpace: return "no space";
    case Fault::IoError: return "I/O error";
    case Fault::InUse: return "in use";
    case Fault::InUseAfterWriting: return "in use after writing";
    case Fault::NoSpaceAfterWriting: return "no space after writing";
    case Fault::Crash: break;
  }
  return "crash";
}

class FaultyFiles : public platform::FileSystemWrapper {
 public:
  // Given the 1-based number and the name of a call, the fault it meets, if any.
  using Rule = std::function<std::optional<Fault>(std::uint64_t call, std::string_view name)>;

  explicit FaultyFiles(Rule rule = {})
      : FileSystemWrapper(std::make_shared<platform::SystemFileSystem>()), rule_(std::move(rule)) {}

  // Fails call number `call` (1-based) with the fault.
  static std::shared_ptr<FaultyFiles> failing_call(std::uint64_t call, Fault fault) {
    return std::make_shared<FaultyFiles>(
        [call, fault](std::uint64_t n, std::string_view) { return n == call ? std::optional(fault) : std::nullopt; });
  }

  std::uint64_t calls() const {
    std::scoped_lock lock(mutex_);
    return names_.size();
  }
  std::vector<std::string> call_names() const {
    std::scoped_lock lock(mutex_);
    return names_;
  }
  bool crashed() const {
    std::scoped_lock lock(mutex_);
    return crashed_;
  }

  platform::SysResult<void> copy_file_new_flushed(const platform::path& from, const platform::path& to) override {
    auto result = FileSystemWrapper::copy_file_new_flushed(from, to);
    // The real copy removes what it made when it fails; a crash, or a removal refused too, leaves it behind.
    const std::optional<Fault> partial = take_partial();
    if (partial == Fault::Crash || partial == Fault::InUseAfterWriting || partial == Fault::NoSpaceAfterWriting)
      write_half_of(from, to);
    return result;
  }
  platform::SysResult<void> copy_file_replace(const platform::path& from, const platform::path& to) override {
    auto result = FileSystemWrapper::copy_file_replace(from, to);
    if (take_partial()) write_half_over(from, to);
    return result;
  }
  platform::SysResult<void> write_whole_file(const platform::path& file, std::string_view bytes, bool flush) override {
    auto result = FileSystemWrapper::write_whole_file(file, bytes, flush);
    if (take_partial()) (void)target().write_whole_file(file, bytes.substr(0, bytes.size() / 2), false);
    return result;
  }
  platform::SysResult<void> append_to_file(const platform::path& file, std::string_view bytes) override {
    auto result = FileSystemWrapper::append_to_file(file, bytes);
    if (take_partial()) (void)target().append_to_file(file, bytes.substr(0, bytes.size() / 2));
    return result;
  }

 protected:
  platform::SysResult<void> before_call(std::string_view call) override {
    std::scoped_lock lock(mutex_);
    names_.emplace_back(call);
    partial_.reset();  // only the call just refused may leave a partial result
    if (crashed_) return std::unexpected(std::error_code(EIO, std::system_category()));
    const std::optional<Fault> fault = rule_ ? rule_(names_.size(), call) : std::nullopt;
    if (!fault) return {};
    if (*fault == Fault::InUse) return std::unexpected(in_use_error());
    partial_ = fault;
    if (*fault == Fault::InUseAfterWriting) return std::unexpected(in_use_error());
    if (*fault == Fault::Crash) crashed_ = true;
    // A full disk compares as no_space_on_device on every system (a Win32 code would on Windows).
    if (*fault == Fault::NoSpace || *fault == Fault::NoSpaceAfterWriting)
      return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    return std::unexpected(std::error_code(EIO, std::system_category()));
  }

  platform::FileHandlePtr wrap_handle(platform::FileHandlePtr opened) override {
    return std::make_unique<Handle>(*this, std::move(opened));
  }

 private:
  class Handle : public HandleWrapper {
   public:
    Handle(FaultyFiles& owner, platform::FileHandlePtr target) : HandleWrapper(owner, std::move(target)) {}
    platform::SysResult<void> write_at(std::uint64_t offset, std::span<const std::byte> data) const override {
      auto result = HandleWrapper::write_at(offset, data);
      if (static_cast<FaultyFiles&>(owner_).take_partial())
        (void)target_->write_at(offset, data.first(data.size() / 2));
      return result;
    }
  };

  // The fault of the call just refused, once: the caller then leaves the partial result of that call.
  std::optional<Fault> take_partial() {
    std::scoped_lock lock(mutex_);
    return std::exchange(partial_, std::nullopt);
  }

  void write_half_of(const platform::path& from, const platform::path& to) {
    auto bytes = target().read_whole_file(from);
    if (bytes) (void)target().write_whole_file(to, std::string_view(*bytes).substr(0, bytes->size() / 2), false);
  }

  // As a copy over an existing file that stops halfway: the start is new, the rest as it was.
  void write_half_over(const platform::path& from, const platform::path& to) {
    auto bytes = target().read_whole_file(from);
    if (!bytes) return;
    auto file = target().open_read_write(to);
    if (!file) return write_half_of(from, to);
    (void)(*file)->write_at(0, std::as_bytes(std::span(*bytes).first(bytes->size() / 2)));
  }

  Rule rule_;
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::optional<Fault> partial_;
  bool crashed_ = false;
};

}  // namespace klangbro::test
