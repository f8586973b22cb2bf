// An open file: positioned reads and writes through one handle, which threads may share.
#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

// ReadFile and WriteFile take their byte count as a DWORD, so larger spans go through in several
// calls of at most this size.
constexpr std::size_t LARGEST_TRANSFER = 1u << 30;

HANDLE native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

void close_native(NativeHandle handle) {
  // The local Handle takes over the raw value and closes it at the end of this statement.
  if (handle != NO_NATIVE_HANDLE) windows::Handle closing(native(handle));
}

// A synchronous handle reads and writes at the offset given in OVERLAPPED, whatever its own position.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED position{};
  // The cast keeps the low 32 bits: offset 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

SysResult<File> open_with(const path& file, DWORD access, File (*wrap)(NativeHandle)) {
  auto handle = windows::open_file(file, access, OPEN_EXISTING);
  if (!handle) return std::unexpected(handle.error());
  // release() gives up ownership, so from here the File made by wrap is the one that closes the
  // handle.
  return wrap(reinterpret_cast<NativeHandle>(handle->release()));
}

}  // namespace

// The source is left with NO_NATIVE_HANDLE, so its destructor closes nothing and the handle has
// one owner.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, NO_NATIVE_HANDLE)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check, moving a File onto itself would close the handle it goes on using.
  if (this != &other) {
    close_native(handle_);
    handle_ = std::exchange(other.handle_, NO_NATIVE_HANDLE);
  }
  return *this;
}

File::~File() { close_native(handle_); }

SysResult<File> File::open_read(const path& file) {
  return open_with(file, GENERIC_READ, [](NativeHandle handle) { return File(handle); });
}

SysResult<File> File::open_read_write(const path& file) {
  return open_with(file, GENERIC_READ | GENERIC_WRITE, [](NativeHandle handle) { return File(handle); });
}

// Goes on until the buffer is full or the file ends, so a count below buffer.size() means the end
// was reached; an offset at or past the end gives 0, not an error.
SysResult<std::size_t> File::read_at(std::uint64_t offset, std::span<std::byte> buffer) const {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min(buffer.size() - filled, LARGEST_TRANSFER));
    OVERLAPPED position = at_offset(offset + filled);
    DWORD got = 0;
    if (!::ReadFile(native(handle_), buffer.data() + filled, wanted, &got, &position)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return windows::last_win32_error();
    }
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

SysResult<void> File::write_at(std::uint64_t offset, std::span<const std::byte> data) const {
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD now = static_cast<DWORD>(std::min(data.size() - done, LARGEST_TRANSFER));
    OVERLAPPED position = at_offset(offset + done);
    DWORD wrote = 0;
    if (!::WriteFile(native(handle_), data.data() + done, now, &wrote, &position)) return windows::last_win32_error();
    // A write that succeeds without taking a byte would otherwise repeat forever.
    if (wrote == 0) return windows::win32_error(ERROR_WRITE_FAULT);
    done += wrote;
  }
  return {};
}

SysResult<std::uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(native(handle_), &size)) return windows::last_win32_error();
  return static_cast<std::uint64_t>(size.QuadPart);
}

SysResult<void> File::sync() const {
  if (!::FlushFileBuffers(native(handle_))) return windows::last_win32_error();
  return {};
}

// Windows takes the hint only when the file is opened; its read-ahead does well without it.
void File::advise_sequential() const {}

}  // namespace klangbro::platform
