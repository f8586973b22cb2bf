#pragma once
// The backups folder and the archive-hash cache.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace klangbro {

class BackupStore {
 public:
  explicit BackupStore(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }

  // The cached hash of an archive (keyed by its path text) when its size and time are unchanged.
  std::optional<std::string> cached_hash(const std::string& path_text, std::uint64_t size,
                                         std::uint64_t modified_ns) const;
  void store_hash(const std::string& path_text, std::uint64_t size, std::uint64_t modified_ns,
                  std::string sha256);
  void clear_hash_cache();

 private:
  struct CachedHash {
    std::uint64_t size = 0;
    std::uint64_t modified_ns = 0;
    std::string sha256;
  };
  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::map<std::string, CachedHash> cache_;
};

}  // namespace klangbro
