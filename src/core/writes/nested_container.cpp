#include "core/writes/nested_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "core/awc/boundary_parse.h"
#include "core/awc/file_window.h"
#include "core/writes/changed_stream_ids.h"
#include "core/scan/scan.h"
#include "core/scan/scan_internal.h"

namespace klangbro {
namespace {

CoreError refused(std::string message) {
  return CoreError{ErrorCode::NotAwc, std::move(message), std::nullopt, std::nullopt, {}};
}

CoreError planted_inside(std::uint64_t position) {
  return refused("the replacement holds another AWC container at its byte " + std::to_string(position) +
                 ", where it would be listed as a container of its own");
}

CoreError planted_before(std::uint64_t archive_byte) {
  return refused("the replacement would make the archive's byte " + std::to_string(archive_byte) +
                 " the start of an AWC container of its own, whose tables reach into the replacement");
}

CoreError unmade(std::uint64_t archive_byte) {
  return refused("the replacement would end the AWC container at the archive's byte " + std::to_string(archive_byte) +
                 ", whose tables lie in the bytes it replaces");
}

CoreError changed(std::uint64_t archive_byte) {
  return refused("the replacement would change the length or streams of the AWC container at the archive's byte " +
                 std::to_string(archive_byte) + ", whose tables lie in the bytes it replaces");
}

// The archive's bytes as they would stand after the write: the replacement, zeros up to the old container's
// end, and the archive as it is everywhere else.
AwcByteReader after_write(std::span<const std::byte> replacement, const OldContainerRange& range) {
  return [replacement, &range](std::uint64_t position, std::span<std::byte> buffer) {
    std::uint64_t at = position;
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const std::span<std::byte> rest = buffer.subspan(filled);
      std::size_t piece = 0;
      const std::uint64_t slot_end = range.offset + range.length;
      if (at < range.offset || at >= slot_end) {
        piece = static_cast<std::size_t>(at < range.offset ? std::min<std::uint64_t>(rest.size(), range.offset - at)
                                                           : rest.size());
        if (!range.read_archive(at, rest.first(piece))) return false;
      } else if (at - range.offset < replacement.size()) {
        const std::uint64_t into = at - range.offset;
        piece = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), replacement.size() - into));
        std::memcpy(rest.data(), replacement.data() + into, piece);
      } else {
        piece = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), slot_end - at));
        std::fill_n(rest.begin(), piece, std::byte{0});
      }
      filled += piece;
      at += piece;
    }
    return true;
  };
}

// The container a boundary starts in one version of the archive, as far as the site can tell: none, or its
// length and streams.
std::optional<BoundaryContainer> container_at(const AwcByteReader& read, BoundaryParser& parser, std::uint64_t offset) {
  std::array<std::byte, 4> magic{};
  if (!read(offset, magic) || !scan_detail::starts_with_magic(magic.data())) return std::nullopt;
  return parser.parse_at(offset).container;
}

std::optional<CoreError> difference_at(const OldContainerRange& range, std::uint64_t offset,
                                       const std::optional<BoundaryContainer>& now,
                                       const std::optional<BoundaryContainer>& then, ChangedStreamIds& ids) {
  if (!now && !then) return std::nullopt;
  if (!now) return offset > range.offset ? planted_inside(offset - range.offset) : planted_before(offset);
  if (!then) return unmade(offset);
  // A read that failed counts as a change; the caller reports the failure itself.
  if (now->declared_length != then->declared_length || ids.differ(*now, *then).value_or(true)) return changed(offset);
  return std::nullopt;
}

}  // namespace

Result<void> refuse_nested_container(std::span<const std::byte> replacement, const OldContainerRange& range) {
  if (range.archive_length < range.offset) return {};
  const std::uint64_t slot_end = std::min(range.archive_length, range.offset + range.length);
  // Tables reach at most AWC_MAX_TABLE_REACH bytes from their header: boundaries further before are untouched.
  const std::uint64_t reach_back = AWC_MAX_TABLE_REACH - 1;
  const std::uint64_t first =
      range.offset > reach_back ? (range.offset - reach_back + SCAN_STEP - 1) / SCAN_STEP * SCAN_STEP : 0;
  const AwcByteReader written = after_write(replacement, range);
  // Durations are no reason to refuse, so format chunks are not read.
  BoundaryParser as_is(range.read_archive, range.archive_length, BoundaryFormats::Skip);
  BoundaryParser as_written(written, range.archive_length, BoundaryFormats::Skip);
  ChangedStreamIds ids(range.read_archive, written, range.offset, slot_end, range.archive_length);
  for (std::uint64_t offset = first; offset < slot_end && offset + 16 <= range.archive_length; offset += SCAN_STEP) {
    if (offset == range.offset) continue;
    const auto now = container_at(range.read_archive, as_is, offset);
    const auto then = container_at(written, as_written, offset);
    if (auto difference = difference_at(range, offset, now, then, ids)) return fail(std::move(*difference));
  }
  return {};
}

Result<void> refuse_nested_container(platform::FileSystem& files, const std::filesystem::path& archive,
                                     std::uint64_t offset, std::uint64_t length, std::uint64_t archive_length,
                                     std::span<const std::byte> replacement) {
  auto opened = files.open_read(archive);
  if (!opened) return fail(errors::io_at("opening the archive", archive, opened.error()));
  FileWindow window(**opened, archive_length);
  OldContainerRange range{
      offset, length, archive_length,
      [&window](std::uint64_t position, std::span<std::byte> buffer) { return window.read(position, buffer); }};
  auto refusal = refuse_nested_container(replacement, range);
  if (window.error()) return fail(errors::io_at("reading the archive", archive, *window.error()));
  return refusal;
}

}  // namespace klangbro
