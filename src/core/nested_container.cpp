/*
 * Looks through a replacement, before it is written, for a container header that a later scan
 * would find inside it. The first overload tests each scan boundary for the magic and, on a match,
 * parses a header from a simulated view of the archive after the write. That view joins the
 * replacement, the zero fill and the archive's following bytes. The second overload supplies those
 * following bytes from the file and turns a failed read into an error of its own.
 */
#include "core/nested_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "core/scan.h"
#include "platform/file_system.h"

namespace klangbro {
namespace {

constexpr std::array<std::byte, 4> MAGIC{std::byte{'A'}, std::byte{'D'}, std::byte{'A'}, std::byte{'T'}};

CoreError nested_container_at(std::uint64_t position) {
  return CoreError{ErrorCode::NotAwc,
                   "the replacement holds another AWC container at its byte " + std::to_string(position) +
                       ", where it would be listed as a container of its own",
                   std::nullopt, std::nullopt};
}

// The size is tested first because the tail of a replacement may be shorter than the magic.
bool starts_with_magic(std::span<const std::byte> bytes) {
  return bytes.size() >= MAGIC.size() && std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin());
}

// The archive's bytes as they would stand after the write, seen from `start` bytes into the old container:
// the rest of the replacement, zeros up to the old container's end, then the archive as it is.
AwcByteReader after_write_from(std::span<const std::byte> replacement, const OldContainerRange& range,
                               std::uint64_t start) {
  // The reader holds `range` by reference and the replacement as a view, so it must not outlive
  // either; here it lives only for one parse_awc_header call.
  return [replacement, &range, start](std::uint64_t position, std::span<std::byte> buffer) {
    std::uint64_t at = start + position;  // from the old container's first byte
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const std::span<std::byte> rest = buffer.subspan(filled);
      std::size_t piece = 0;
      if (at < replacement.size()) {
        // One read can cross all three regions. With a replacement of 1,000 bytes, a range of
        // 1,536 and a start of 512, a read of 1,200 bytes at position 0 takes 488 from the
        // replacement, 536 zeros and 176 from the archive.
        piece = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), replacement.size() - at));
        std::memcpy(rest.data(), replacement.data() + at, piece);
      } else if (at < range.length) {
        piece = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), range.length - at));
        std::fill_n(rest.begin(), piece, std::byte{0});
      } else {
        // Nothing follows the archive's own bytes, so the rest of the buffer is asked for at once
        // and that read's answer is the answer for the whole request.
        return range.read_after(range.offset + at, rest);
      }
      filled += piece;
      at += piece;
    }
    return true;
  };
}

}  // namespace

Result<void> refuse_nested_container(std::span<const std::byte> replacement, const OldContainerRange& range) {
  // An offset past the archive's end leaves nothing to check, and the subtraction below would
  // wrap.
  if (range.archive_length < range.offset) return {};
  const std::uint64_t to_archive_end = range.archive_length - range.offset;
  // Only boundaries inside the replacement can show the magic: the zero fill never does.
  const std::uint64_t reach = std::min<std::uint64_t>({replacement.size(), range.length, to_archive_end});
  // Position 0 is the replacement's own header, so the search begins one step in. With steps of
  // 512, a replacement of 1,300 bytes in a range of 2,048 is tested at 512 and 1,024.
  for (std::uint64_t start = SCAN_STEP; start < reach; start += SCAN_STEP) {
    if (!starts_with_magic(replacement.subspan(static_cast<std::size_t>(start)))) continue;
    // The magic alone is not enough to refuse; the header must also parse. Its limit is the
    // archive's end, not the old container's, since a nested header may describe data that reaches
    // beyond the range.
    if (parse_awc_header(after_write_from(replacement, range, start), to_archive_end - start)) {
      return fail(nested_container_at(start));
    }
  }
  return {};
}

Result<void> refuse_nested_container(platform::FileSystem& files, const std::filesystem::path& archive,
                                     std::uint64_t offset, std::uint64_t length, std::uint64_t archive_length,
                                     std::span<const std::byte> replacement) {
  platform::FileHandlePtr file;  // opened only if a header inside needs the bytes that follow
  std::optional<std::error_code> failure;
  // The lambda works on the local `file` and `failure`, so the handle is reused between reads and
  // a failed open is not tried again.
  OldContainerRange range{offset, length, archive_length, [&](std::uint64_t position, std::span<std::byte> buffer) {
                            if (!file && !failure) {
                              auto opened = files.open_read(archive);
                              if (opened) file = std::move(*opened);
                              else failure = opened.error();
                            }
                            if (!file) return false;
                            auto read = file->read_at(position, buffer);
                            if (!read) failure = read.error();
                            // A short read answers false without setting `failure`, so running out
                            // of bytes is not reported as an I/O error.
                            return read && *read == buffer.size();
                          }};
  auto refused = refuse_nested_container(replacement, range);
  // This comes before the scan's result: the parser sees a failed read only as false, and a header
  // that could not be read would otherwise pass as no header.
  if (failure) return fail(errors::io(*failure));
  return refused;
}

}  // namespace klangbro
