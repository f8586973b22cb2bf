#pragma once
// A replacement changes no container but its own. The scan tries every 512-byte boundary and the site holds
// the containers' numbers: a header that the replacement plants inside the old container would be listed as a
// container of its own (and a later write into it would reach past the old container's end), and a header
// before the slot whose tables reach into it could be made or unmade by the new bytes, moving every number after
// it. So with the replacement and its zero fill in place, no boundary other than the slot's own, before it or
// inside it, may start a container that it does not start today, stop starting one, or start one of another
// declared length or other streams. Durations are no reason: a format chunk that points into the slot just reads
// other samples. Boundaries after the old container are never affected: tables lie after their header.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/awc/awc.h"
#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

// The old container's place in the archive and the archive's bytes as they are.
struct OldContainerRange {
  std::uint64_t offset = 0;          // a multiple of the scan step
  std::uint64_t length = 0;          // the bytes the write covers (replacement, then zeros)
  std::uint64_t archive_length = 0;  // the archive's whole length
  // Reads the archive's bytes as they are now, at absolute positions.
  AwcByteReader read_archive;
};

// NOT_AWC, naming the byte, when the write would make, unmake or change a container at any boundary other than
// the old container's own. Checked on the bytes as they would be, before anything is written, with the scan's
// bounded header reader: the boundaries tried are those from one table's reach before the old container to its
// end, each read twice (as it is and as it would be).
//
// Worst case, for a slot of s bytes (every boundary before it and in it a container whose tables reach into it,
// as in an archive of overlapping containers): the two readers cost what a scan of the AWC_MAX_TABLE_REACH + s
// bytes costs (see boundary_parse.h; format chunks are not read, durations being no reason), the changed id
// words are found in one pass over the s bytes and held as a bit per 4 bytes (s / 16 in all), each table that
// starts where it did is judged from two counts, and tables that moved are compared word by word up to s / 4 +
// 2^20 words in all (changed_stream_ids.h). Memory beyond the replacement: the readers' pieces (at most 7 MiB and
// their summaries each) and s / 16 bytes.
Result<void> refuse_nested_container(std::span<const std::byte> replacement, const OldContainerRange& range);

// The same against the archive file itself; IO when it cannot be read.
Result<void> refuse_nested_container(platform::FileSystem& files, const std::filesystem::path& archive,
                                     std::uint64_t offset, std::uint64_t length, std::uint64_t archive_length,
                                     std::span<const std::byte> replacement);

}  // namespace klangbro
