#include "core/writes/write_in_place.h"

#include <algorithm>
#include <array>
#include <expected>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/scan/archive_index.h"

namespace klangbro {

namespace {

platform::SysResult<void> write_zeros(const platform::FileHandle& file, std::uint64_t offset, std::uint64_t count) {
  static const std::array<std::byte, ZERO_PIECE> zeros{};
  while (count > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
    if (auto written = file.write_at(offset, std::span(zeros.data(), piece)); !written) return written;
    offset += piece;
    count -= piece;
  }
  return {};
}

Result<std::vector<std::byte>> read_old_bytes(const platform::FileHandle& file, const std::filesystem::path& archive,
                                              std::uint64_t offset, std::uint64_t length) {
  std::vector<std::byte> old(static_cast<std::size_t>(length));
  auto read = file.read_at(offset, old);
  if (!read) return fail(errors::io_at("reading the old container from the archive", archive, read.error()));
  if (*read != old.size()) {
    return fail(errors::io_text(platform::path_text(archive) + " ended inside the container to be written"));
  }
  return old;
}

// Which step of the write failed, for the message, and the system's error.
struct StepFailure {
  std::string_view step;
  std::error_code error;
};

std::expected<void, StepFailure> write_new_bytes(const platform::FileHandle& file, std::uint64_t offset,
                                                 std::span<const std::byte> replacement, std::uint64_t zeroed) {
  if (auto written = file.write_at(offset, replacement); !written) {
    return std::unexpected(StepFailure{"writing the replacement into the archive", written.error()});
  }
  if (auto filled = write_zeros(file, offset + replacement.size(), zeroed); !filled) {
    return std::unexpected(StepFailure{"writing zeros after the replacement into the archive", filled.error()});
  }
  if (auto synced = file.sync(); !synced) {
    return std::unexpected(StepFailure{"flushing the archive to the disk", synced.error()});
  }
  return {};
}

// The slot's bytes are the replacement followed by zeros already.
bool holds_already(std::span<const std::byte> old, std::span<const std::byte> replacement) {
  return std::ranges::equal(old.first(replacement.size()), replacement) &&
         std::ranges::all_of(old.subspan(replacement.size()), [](std::byte b) { return b == std::byte{0}; });
}

platform::SysResult<void> undo_write(const platform::FileHandle& file, std::uint64_t offset,
                                     std::span<const std::byte> old) {
  if (auto written = file.write_at(offset, old); !written) return written;
  return file.sync();
}

}  // namespace

Result<WrittenSlot> write_in_place(platform::FileSystem& files, ArchiveCache& cache,
                                   const std::filesystem::path& archive, std::span<const std::byte> replacement,
                                   const CheckedSlot& first, const RoomOf& room_of) {
  const std::uint64_t index = first.container.index;
  auto slot = last_check(files, archive, index, replacement, first, room_of);
  if (!slot) return fail(slot.error());
  auto opened = files.open_read_write(archive);
  if (!opened) return fail(errors::io_at("opening the archive for writing", archive, opened.error()));
  const platform::FileHandle& file = **opened;
  const std::uint64_t offset = slot->container.offset;
  const std::uint64_t old_length = slot->container.length;
  const std::uint64_t room = slot->room;
  const std::uint64_t zeroed = room - replacement.size();
  // Held in memory, not read back from the backup: these are the bytes the archive holds right now.
  auto old = read_old_bytes(file, archive, offset, room);
  if (!old) return fail(old.error());
  const bool unchanged = holds_already(*old, replacement);
  const std::string key = platform::path_text(archive);
  cache.forget_scan(key);
  if (auto written = write_new_bytes(file, offset, replacement, zeroed); !written) {
    if (auto undone = undo_write(file, offset, *old); !undone) {
      return fail(errors::partly_written(archive, written.error().error, undone.error()));
    }
    return fail(errors::io_at(written.error().step, archive, written.error().error));
  }
  // A scan of another version than the one just written over is not brought up to date; the next use scans.
  if (slot->as_indexed) (void)index_after_write(files, cache, archive, *first.scan, offset, offset + room);
  return WrittenSlot{index, offset, replacement.size(), old_length, zeroed, room, unchanged};
}

}  // namespace klangbro
