#pragma once
// What the program knows about each version of an archive, so that it is computed once: its hash, whether it
// hashes as its original, and its open containers. A version is the archive's size and modification time; any
// other size or time is another version and starts from nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/scan/scan.h"

namespace klangbro {

struct ArchiveVersion {
  std::uint64_t size = 0;
  std::uint64_t modified_ns = 0;
  bool operator==(const ArchiveVersion&) const = default;
};

// A decision about one version made without hashing it: whether it hashes as the record with this hash.
struct OriginalVerdict {
  std::string record_sha256;
  bool matches = false;
};

class ArchiveCache {
 public:
  // Findings are stored with the epoch taken before the file was read; emptying the cache starts a new epoch,
  // so that nothing read before it is stored after it.
  using Epoch = std::uint64_t;
  Epoch epoch() const;

  // Keys are the archives' path texts.
  std::optional<std::string> hash(const std::string& key, const ArchiveVersion& version) const;
  std::optional<OriginalVerdict> verdict(const std::string& key, const ArchiveVersion& version) const;
  std::shared_ptr<const ArchiveScan> scan(const std::string& key, const ArchiveVersion& version) const;
  // Whether this version holds a kept sound exactly where it was written; `sound` names the kept sound.
  std::optional<bool> holds_sound(const std::string& key, const ArchiveVersion& version,
                                  const std::string& sound) const;

  void store_hash(Epoch epoch, const std::string& key, const ArchiveVersion& version, std::string sha256);
  void store_verdict(Epoch epoch, const std::string& key, const ArchiveVersion& version, OriginalVerdict verdict);
  void store_scan(Epoch epoch, const std::string& key, const ArchiveVersion& version,
                  std::shared_ptr<const ArchiveScan> scan);
  void store_holds_sound(Epoch epoch, const std::string& key, const ArchiveVersion& version, const std::string& sound,
                         bool holds);
  // Forgets the scan of an archive whatever its version (its containers may have moved), and where its kept
  // sounds were found.
  void forget_scan(const std::string& key);

  // Forgets everything and starts a new epoch.
  void clear();

  // Held by whoever hashes the archive: a second asker then waits for that hash (and finds it stored) instead
  // of reading the whole archive again beside it, as a status asked for during the start-up's hashes would.
  std::unique_lock<std::mutex> lock_hashing(const std::string& key);

 private:
  struct Known {
    ArchiveVersion version;
    std::optional<std::string> sha256;
    std::optional<OriginalVerdict> verdict;
    std::shared_ptr<const ArchiveScan> scan;
    std::map<std::string, bool> holds_sound;
  };
  const Known* find(const std::string& key, const ArchiveVersion& version) const;
  // The entry for this version, emptied first when it held another version; nothing for a stale epoch.
  Known* entry_for(Epoch epoch, const std::string& key, const ArchiveVersion& version);

  mutable std::mutex mutex_;
  Epoch epoch_ = 0;
  std::map<std::string, Known> known_;
  // One per archive ever hashed (a handful); never removed, since a hash may hold one across clear().
  std::map<std::string, std::unique_ptr<std::mutex>> hashing_;
};

}  // namespace klangbro
