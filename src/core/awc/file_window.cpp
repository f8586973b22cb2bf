#include "core/awc/file_window.h"

#include <algorithm>
#include <cstring>

namespace klangbro {

bool FileWindow::read(std::uint64_t position, std::span<std::byte> out) {
  if (error_) return false;
  if (out.size() > WINDOW_BYTES) return read_direct(position, out);
  if (!holds(position, out.size()) && !load(position)) return false;
  if (!holds(position, out.size())) return false;  // the file ends before the bytes asked for
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + (position - start_), out.size());
  return true;
}

bool FileWindow::holds(std::uint64_t position, std::uint64_t size) const {
  return position >= start_ && position - start_ <= filled_ && size <= filled_ - (position - start_);
}

bool FileWindow::load(std::uint64_t position) {
  bytes_.resize(WINDOW_BYTES);
  const std::uint64_t wanted = position < length_ ? std::min(WINDOW_BYTES, length_ - position) : 0;
  const auto got = file_.read_at(position, std::span(bytes_.data(), wanted));
  start_ = position;
  filled_ = 0;
  if (!got) {
    error_ = got.error();
    return false;
  }
  filled_ = *got;
  return true;
}

bool FileWindow::read_direct(std::uint64_t position, std::span<std::byte> out) {
  const auto got = file_.read_at(position, out);
  if (!got) error_ = got.error();
  return got && *got == out.size();
}

}  // namespace klangbro
