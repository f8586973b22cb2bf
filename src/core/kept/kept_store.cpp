#include "core/kept/kept_store.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/records/atomic_file.h"
#include "core/records/damaged_file.h"
#include "core/base/time_format.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

std::set<std::string> hashes_of(const KeptSounds& kept) {
  std::set<std::string> hashes;
  for (const KeptSound& sound : kept.sounds) hashes.insert(sound.sha256);
  return hashes;
}

bool same_identity(const KeptSound& sound, const ArchiveFile& archive, const StreamIds& ids) {
  return belongs_to(sound, archive) && sound.stream_ids == ids;
}

// The newest record stays whatever its size: it describes what the game holds now.
void keep_under_cap(KeptSounds& kept, std::uint64_t cap, const std::string& now) {
  while (kept.sounds.size() > 1 && kept_store_bytes(kept) > cap) {
    const KeptSound& oldest = kept.sounds.front();
    kept.dropped.push_back(
        DroppedSound{oldest.archive, oldest.stream_ids, oldest.file, oldest.length, now, oldest.archive_key});
    kept.sounds.erase(kept.sounds.begin());
  }
  if (kept.dropped.size() > DROPPED_NOTES) {
    kept.dropped.erase(kept.dropped.begin(), kept.dropped.end() - static_cast<std::ptrdiff_t>(DROPPED_NOTES));
  }
}

Result<void> store_copy(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                        const std::string& sha256, std::span<const std::byte> bytes) {
  const std::filesystem::path copy = kept_copy_path(backups_folder, sha256);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The same content kept before stays as it is, unless its copy was damaged since.
  if (auto present = files.read_whole_file(copy); present && *present == text) return {};
  if (auto made = files.create_directories(copy.parent_path()); !made) {
    return fail(errors::io_at("creating the folder of the kept sounds", copy.parent_path(), made.error()));
  }
  return write_file_atomically(files, copy, text, "kept sound");
}

// Only copies that an earlier record named and no record names now are deleted: a copy is shared by content,
// also by the records of other game folders, and a copy whose record was lost with a damaged file may still be
// wanted by the player, who has the damaged file's copy.
void delete_unneeded_copies(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                            const std::set<std::string>& before, const KeptSounds& now) {
  const std::set<std::string> needed = hashes_of(now);
  for (const std::string& sha256 : before) {
    if (!needed.contains(sha256)) (void)files.remove_file(kept_copy_path(backups_folder, sha256));
  }
}

}  // namespace

Result<KeptSound> keep_written_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                     const WrittenSound& written, std::uint64_t cap) {
  auto read = read_sounds_file(files, backups_folder);
  if (!read) return fail(read.error());
  if (read->damage) {
    if (auto set_aside = set_aside_damaged_file(files, sounds_file(backups_folder)); !set_aside) {
      return fail(set_aside.error());
    }
  }
  KeptSounds kept = std::move(read->records);
  file_unfiled_sounds(kept, written.archive);
  const std::set<std::string> before = hashes_of(kept);
  const std::string_view bytes_text(reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size());
  const std::string sha256 = platform::sha256_hex(bytes_text);
  if (sha256.empty()) return fail(errors::io_text("the kept sound could not be hashed"));
  if (auto stored = store_copy(files, backups_folder, sha256, written.bytes); !stored) return fail(stored.error());

  const std::string now = rfc3339_utc(platform::unix_seconds_now());
  std::erase_if(kept.sounds, [&](const KeptSound& sound) {
    return same_identity(sound, written.archive, written.identity.stream_ids);
  });
  const KeptSound sound{std::string(written.archive.file_name()),
                        written.identity.stream_ids,
                        written.identity.file,
                        sha256,
                        written.bytes.size(),
                        written.offset,
                        written.identity.slot_length,
                        now,
                        written.by,
                        written.archive.record_key()};
  kept.sounds.push_back(sound);
  keep_under_cap(kept, cap, now);
  if (auto saved = write_sounds_file(files, backups_folder, kept); !saved) return fail(saved.error());
  delete_unneeded_copies(files, backups_folder, before, kept);
  return sound;
}

Result<void> forget_slot_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                               const ArchiveFile& archive, const StreamIds& stream_ids) {
  auto read = read_sounds_file(files, backups_folder);
  if (!read) return fail(read.error());
  KeptSounds kept = std::move(read->records);
  file_unfiled_sounds(kept, archive);
  const std::set<std::string> before = hashes_of(kept);
  const auto dropped =
      std::erase_if(kept.sounds, [&](const KeptSound& sound) { return same_identity(sound, archive, stream_ids); });
  if (dropped == 0) return {};
  // What could not be read of a damaged file is kept aside first, as for a write.
  if (read->damage) {
    if (auto set_aside = set_aside_damaged_file(files, sounds_file(backups_folder)); !set_aside) {
      return fail(set_aside.error());
    }
  }
  if (auto saved = write_sounds_file(files, backups_folder, kept); !saved) return fail(saved.error());
  delete_unneeded_copies(files, backups_folder, before, kept);
  return {};
}

KeptSounds load_filed_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                             const ArchiveFile& in_folder, bool write_back) {
  auto read = read_sounds_file(files, backups_folder);
  if (!read || read->damage) {
    // What is lost in a damaged file is never written over; the next write sets the file aside first.
    KeptSounds kept = load_kept_sounds(files, backups_folder);
    file_unfiled_sounds(kept, in_folder);
    return kept;
  }
  if (file_unfiled_sounds(read->records, in_folder) && write_back) {
    (void)write_sounds_file(files, backups_folder, read->records);
  }
  return std::move(read->records);
}

}  // namespace klangbro
