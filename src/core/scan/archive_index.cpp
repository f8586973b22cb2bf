#include "core/scan/archive_index.h"

#include "platform/files.h"

namespace klangbro {

Result<ArchiveVersion> archive_version(platform::FileSystem& files, const std::filesystem::path& archive) {
  auto stamp = files.file_stamp(archive);
  if (!stamp) return fail(errors::io_at("reading the size and time of the archive", archive, stamp.error()));
  return ArchiveVersion{stamp->size, stamp->modified_ns};
}

Result<IndexedScan> indexed_scan(platform::FileSystem& files, ArchiveCache& cache,
                                 const std::filesystem::path& archive) {
  const std::string key = platform::path_text(archive);
  const ArchiveCache::Epoch epoch = cache.epoch();
  auto before = archive_version(files, archive);
  if (!before) return fail(before.error());
  if (auto known = cache.scan(key, *before)) return IndexedScan{std::move(known), *before};

  auto scanned = scan_archive_file(files, archive);
  if (!scanned) return fail(scanned.error());
  auto scan = std::make_shared<const ArchiveScan>(std::move(*scanned));
  // A scan that overlapped a change of the file describes no single version of it.
  auto after = archive_version(files, archive);
  if (!after || *after != *before) return IndexedScan{std::move(scan), std::nullopt};
  cache.store_scan(epoch, key, *before, scan);
  return IndexedScan{std::move(scan), *before};
}

}  // namespace klangbro
