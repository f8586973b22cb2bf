#pragma once
// The open containers of an archive, scanned once per version of the file (its size and modification time):
// listings, container reads and the write's first check share one scan until the archive changes.
#include <filesystem>
#include <memory>
#include <optional>

#include "core/scan/archive_cache.h"
#include "core/base/errors.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"

namespace klangbro {

struct IndexedScan {
  std::shared_ptr<const ArchiveScan> scan;
  // The version scanned; nothing when the file changed while it was being scanned (then nothing is kept).
  std::optional<ArchiveVersion> version;
};

// The archive's present version's scan, scanning it when it is not known yet; IO when it cannot be read.
Result<IndexedScan> indexed_scan(platform::FileSystem& files, ArchiveCache& cache,
                                 const std::filesystem::path& archive);

// After the program itself wrote the bytes [from, to) of the archive (holding the archive lock), brings the scan of
// the version before the write up to date and keeps it for the version now: only the boundaries whose header
// reads touched the written bytes are looked at again, which gives what a whole new scan would give.
Result<void> index_after_write(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                               const ArchiveScan& before, std::uint64_t from, std::uint64_t to);

// The archive's size and modification time now.
Result<ArchiveVersion> archive_version(platform::FileSystem& files, const std::filesystem::path& archive);

}  // namespace klangbro
