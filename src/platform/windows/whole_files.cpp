// Reading, writing and appending whole files.
#include <algorithm>

#include "platform/files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {

SysResult<std::string> read_whole_file(const path& file) {
  auto opened = File::open_read(file);
  if (!opened) return std::unexpected(opened.error());
  const auto size = opened->size();
  if (!size) return std::unexpected(size.error());
  std::string bytes;
  // The size is only a hint: the file may grow or shrink while it is read, so read until the end.
  std::size_t chunk = *size > 0 ? static_cast<std::size_t>(*size) + 1 : 4096;
  for (;;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + chunk);
    auto got = opened->read_at(before, std::as_writable_bytes(std::span(bytes.data() + before, chunk)));
    if (!got) return std::unexpected(got.error());
    bytes.resize(before + *got);
    if (*got < chunk) return bytes;
    chunk = std::max<std::size_t>(chunk, 65536);
  }
}

SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) {
  auto handle = windows::open_file(file, GENERIC_WRITE, CREATE_ALWAYS);
  if (!handle) return std::unexpected(handle.error());
  if (auto written = windows::write_all(handle->get(), bytes.data(), bytes.size()); !written) return written;
  if (flush && !::FlushFileBuffers(handle->get())) return windows::last_win32_error();
  return {};
}

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end, also with other writers.
SysResult<void> append_to_file(const path& file, std::string_view bytes) {
  auto handle = windows::open_file(file, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
  if (!handle) return std::unexpected(handle.error());
  return windows::write_all(handle->get(), bytes.data(), bytes.size());
}

}  // namespace klangbro::platform
