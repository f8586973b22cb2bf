#pragma once
// Small reads at scattered positions of a file, served from a window of it loaded on demand.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/file_system.h"

namespace klangbro {

// Remembers the first read failure so that a caller can report it instead of taking it for "not a container";
// a read past the end of the file is no failure, just false.
class FileWindow {
 public:
  static constexpr std::uint64_t WINDOW_BYTES = 64 * 1024;

  FileWindow(const platform::FileHandle& file, std::uint64_t length) : file_(file), length_(length) {}

  // Fills `out` from `position`; reads longer than the window go to the file directly.
  bool read(std::uint64_t position, std::span<std::byte> out);
  const std::optional<std::error_code>& error() const { return error_; }

 private:
  bool holds(std::uint64_t position, std::uint64_t size) const;
  bool load(std::uint64_t position);
  bool read_direct(std::uint64_t position, std::span<std::byte> out);

  const platform::FileHandle& file_;
  std::uint64_t length_;
  std::vector<std::byte> bytes_;
  std::uint64_t start_ = 0;
  std::uint64_t filled_ = 0;
  std::optional<std::error_code> error_;
};

}  // namespace klangbro
