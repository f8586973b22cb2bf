#include "core/scan/archive_cache.h"

namespace klangbro {

ArchiveCache::Epoch ArchiveCache::epoch() const {
  std::scoped_lock lock(mutex_);
  return epoch_;
}

const ArchiveCache::Known* ArchiveCache::find(const std::string& key, const ArchiveVersion& version) const {
  const auto found = known_.find(key);
  if (found == known_.end() || found->second.version != version) return nullptr;
  return &found->second;
}

ArchiveCache::Known* ArchiveCache::entry_for(Epoch epoch, const std::string& key, const ArchiveVersion& version) {
  if (epoch != epoch_) return nullptr;
  Known& known = known_[key];
  if (known.version != version) known = Known{version, {}, {}, {}, {}};
  return &known;
}

std::optional<std::string> ArchiveCache::hash(const std::string& key, const ArchiveVersion& version) const {
  std::scoped_lock lock(mutex_);
  const Known* known = find(key, version);
  return known ? known->sha256 : std::nullopt;
}

std::optional<OriginalVerdict> ArchiveCache::verdict(const std::string& key, const ArchiveVersion& version) const {
  std::scoped_lock lock(mutex_);
  const Known* known = find(key, version);
  return known ? known->verdict : std::nullopt;
}

std::shared_ptr<const ArchiveScan> ArchiveCache::scan(const std::string& key, const ArchiveVersion& version) const {
  std::scoped_lock lock(mutex_);
  const Known* known = find(key, version);
  return known ? known->scan : nullptr;
}

std::optional<bool> ArchiveCache::holds_sound(const std::string& key, const ArchiveVersion& version,
                                              const std::string& sound) const {
  std::scoped_lock lock(mutex_);
  const Known* known = find(key, version);
  if (known == nullptr) return std::nullopt;
  const auto found = known->holds_sound.find(sound);
  if (found == known->holds_sound.end()) return std::nullopt;
  return found->second;
}

void ArchiveCache::store_hash(Epoch epoch, const std::string& key, const ArchiveVersion& version, std::string sha256) {
  std::scoped_lock lock(mutex_);
  if (Known* known = entry_for(epoch, key, version)) known->sha256 = std::move(sha256);
}

void ArchiveCache::store_verdict(Epoch epoch, const std::string& key, const ArchiveVersion& version,
                                 OriginalVerdict verdict) {
  std::scoped_lock lock(mutex_);
  if (Known* known = entry_for(epoch, key, version)) known->verdict = std::move(verdict);
}

void ArchiveCache::store_scan(Epoch epoch, const std::string& key, const ArchiveVersion& version,
                              std::shared_ptr<const ArchiveScan> scan) {
  std::scoped_lock lock(mutex_);
  if (Known* known = entry_for(epoch, key, version)) known->scan = std::move(scan);
}

void ArchiveCache::store_holds_sound(Epoch epoch, const std::string& key, const ArchiveVersion& version,
                                     const std::string& sound, bool holds) {
  std::scoped_lock lock(mutex_);
  if (Known* known = entry_for(epoch, key, version)) known->holds_sound[sound] = holds;
}

void ArchiveCache::forget_scan(const std::string& key) {
  std::scoped_lock lock(mutex_);
  if (const auto found = known_.find(key); found != known_.end()) {
    found->second.scan.reset();
    found->second.holds_sound.clear();
  }
}

void ArchiveCache::clear() {
  std::scoped_lock lock(mutex_);
  ++epoch_;
  known_.clear();
}

std::unique_lock<std::mutex> ArchiveCache::lock_hashing(const std::string& key) {
  std::mutex* hashing = nullptr;
  {
    std::scoped_lock lock(mutex_);
    auto& slot = hashing_[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    hashing = slot.get();
  }
  return std::unique_lock(*hashing);
}

}  // namespace klangbro
