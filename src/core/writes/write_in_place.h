#pragma once
// Writing a replacement over an open container inside the archive file, with the write undone (the old bytes written
// again) when the write cannot be completed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/scan/archive_cache.h"
#include "core/base/errors.h"
#include "core/writes/write_checks.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::size_t ZERO_PIECE = 65'536;

struct WrittenSlot {
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t written = 0;
  std::uint64_t old_length = 0;  // the old container's own length
  std::uint64_t zeroed = 0;      // zeros written after the replacement, up to the slot's room
  std::uint64_t room = 0;        // the bytes covered: written plus zeroed
  bool unchanged = false;        // the slot held exactly these bytes already
};

// Makes the last check before writing (write_checks.h), then writes the replacement over the container,
// zero-fills the rest of the slot's room and flushes the file; the archive is never created,
// truncated or grown. When writing, filling or flushing fails, the container's old bytes (read before writing)
// are written back and flushed and the answer is that failure ("IO"): the archive is as it was. When that
// fails too, the answer is "PARTLY_WRITTEN": the archive may hold part of the replacement. After a write the
// archive's scan is kept in step in the cache.
Result<WrittenSlot> write_in_place(platform::FileSystem& files, ArchiveCache& cache,
                                   const std::filesystem::path& archive, std::span<const std::byte> replacement,
                                   const CheckedSlot& first, const RoomOf& room_of = {});

}  // namespace klangbro
