#pragma once
// The backups folder and what the program knows about each version of the archives (hashes, scans).
#include <filesystem>

#include "core/archive_cache.h"

namespace klangbro {

class BackupStore {
 public:
  explicit BackupStore(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }

  ArchiveCache& archives() { return archives_; }
  // Forgets every hash, decision and scan computed so far, also those still being computed.
  void clear_hash_cache() { archives_.clear(); }

 private:
  std::filesystem::path folder_;
  ArchiveCache archives_;
};

}  // namespace klangbro
