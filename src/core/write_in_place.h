#pragma once
// Writing a replacement over an open container inside the archive file, with the old bytes put back when the
// write cannot be completed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/errors.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::size_t ZERO_PIECE = 65'536;

struct WrittenSlot {
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t written = 0;
  std::uint64_t old_length = 0;
  std::uint64_t zeroed = 0;
};

// Checks the replacement again on a fresh scan, then writes it over the container, zero-fills the rest of
// the container's length and flushes the file; the archive is never created, truncated or grown. When
// writing, filling or flushing fails, the container's old bytes (read before writing) are written back and
// flushed and the answer is that failure ("IO"): the archive is as it was. When that fails too, the answer is
// "PARTLY_WRITTEN": the archive may hold part of the replacement.
Result<WrittenSlot> write_in_place(platform::FileSystem& files, const std::filesystem::path& archive,
                                   std::uint64_t index, std::span<const std::byte> replacement);

}  // namespace klangbro
