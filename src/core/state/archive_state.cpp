/*
 * Decides an archive's state in steps of rising cost: whether the file is there, whether its
 * original has a record, what the cache holds for its path, size and modification time, and last a
 * hash of the whole file. The two remember functions feed the same cache after a write or a
 * restore, so that a later archive_state can answer from it.
 */
#include "core/state/archive_state.h"

#include <optional>

#include "platform/files.h"

namespace klangbro {

namespace {

using platform::path_text;

ArchiveVersion version_of(const platform::FileStamp& stamp) { return {stamp.size, stamp.modified_ns}; }

// Hashes the archive and remembers the hash for its version, unless the file changed while it was read.
std::optional<std::string> hash_and_remember(platform::FileSystem& files, ArchiveCache& cache,
                                             const std::filesystem::path& archive, const std::string& key,
                                             const ArchiveVersion& version) {
  // Taken before the read, so that the store below carries the epoch in which hashing began, not
  // the one in which it ended.
  const ArchiveCache::Epoch epoch = cache.epoch();
  auto sha256 = files.sha256_file_hex(archive);
  if (!sha256) return std::nullopt;
  // When size or time moved during the read, the hash may mix old and new bytes: this caller still
  // gets it, but it is not stored.
  if (auto after = files.file_stamp(archive); after && version_of(*after) == version) {
    cache.store_hash(epoch, key, version, *sha256);
  }
  return std::move(*sha256);
}

// Whether the archive hashes as the record: from what is known of this version, else by hashing it.
ArchiveState state_against(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                           const OriginalRecord& record) {
  auto stamp = files.file_stamp(archive);
  if (!stamp) return ArchiveState::Changed;
  const std::string key = path_text(archive);
  const ArchiveVersion version = version_of(*stamp);
  std::optional<std::string> sha256 = cache.hash(key, version);
  if (!sha256) {
    // A verdict counts only against the record hash it was made for; with another record the
    // archive is hashed.
    if (auto verdict = cache.verdict(key, version); verdict && verdict->record_sha256 == record.sha256) {
      return verdict->matches ? ArchiveState::Original : ArchiveState::Changed;
    }
    // Held to the end of this block, past the store in hash_and_remember, so that a waiting call
    // finds the hash.
    const auto hashing = cache.lock_hashing(key);
    sha256 = cache.hash(key, version);  // stored by the hash this one waited for
    if (!sha256) sha256 = hash_and_remember(files, cache, archive, key, version);
  }
  // A failed read leaves no hash and gives Changed, never Original.
  return sha256 && *sha256 == record.sha256 ? ArchiveState::Original : ArchiveState::Changed;
}

}  // namespace

std::string_view archive_state_word(ArchiveState state) {
  switch (state) {
    case ArchiveState::Untouched: return "untouched";
    case ArchiveState::Original: return "original";
    case ArchiveState::Changed: return "changed";
    case ArchiveState::Missing: break;
  }
  return "missing";
}

ArchiveState archive_state(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           ArchiveCache& cache, const ArchiveFile& archive) {
  if (!files.is_regular_file(archive.path)) return ArchiveState::Missing;
  const auto record = find_record(files, backups_folder, archive);
  if (!record) return ArchiveState::Untouched;
  return state_against(files, cache, archive.path, *record);
}

void remember_state(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                    const OriginalRecord& record, ArchiveState state) {
  // The other two states compare nothing with a record, so they leave no verdict.
  if (state != ArchiveState::Original && state != ArchiveState::Changed) return;
  auto stamp = files.file_stamp(archive);
  if (!stamp) return;
  cache.store_verdict(cache.epoch(), path_text(archive), version_of(*stamp),
                      OriginalVerdict{record.sha256, state == ArchiveState::Original});
}

void remember_hash(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                   std::string sha256) {
  auto stamp = files.file_stamp(archive);
  if (!stamp) return;
  // Unlike a verdict, a stored hash can be compared with any record.
  cache.store_hash(cache.epoch(), path_text(archive), version_of(*stamp), std::move(sha256));
}

}  // namespace klangbro
