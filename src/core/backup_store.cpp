#include "core/backup_store.h"

namespace klangbro {

BackupStore::BackupStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> BackupStore::cached_hash(const std::string& path_text, std::uint64_t size,
                                                    std::uint64_t modified_ns) const {
  std::scoped_lock lock(mutex_);
  const auto found = cache_.find(path_text);
  if (found == cache_.end() || found->second.size != size || found->second.modified_ns != modified_ns) {
    return std::nullopt;
  }
  return found->second.sha256;
}

void BackupStore::store_hash(const std::string& path_text, std::uint64_t size, std::uint64_t modified_ns,
                             std::string sha256) {
  std::scoped_lock lock(mutex_);
  cache_.insert_or_assign(path_text, CachedHash{size, modified_ns, std::move(sha256)});
}

void BackupStore::clear_hash_cache() {
  std::scoped_lock lock(mutex_);
  cache_.clear();
}

}  // namespace klangbro
