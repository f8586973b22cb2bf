/*
 * Guards an archive's original bytes and judges whether the archive still matches them. Taking an
 * original either copies the archive beside itself or adopts a copy already there, then hashes
 * that copy and files the result in originals.json last, so a record is written only after its
 * copy has been read in full. Asking for the state looks up that record and compares hashes, going
 * through the cache in the BackupStore first because hashing means reading the whole archive. The
 * two remember functions feed the same cache with results a caller already has, filed under the
 * archive's present size and modification time.
 */
#include "core/backup.h"

#include <algorithm>
#include <string>

#include "core/new_copy.h"
#include "core/time_format.h"
#include "core/unicode_text.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

using platform::path_text;

constexpr std::string_view RECORDS_FILE = "originals.json";
// Lies in the same folder as the final file, so the replacing move stays within one volume.
constexpr std::string_view RECORDS_TEMP_FILE = "originals.json.tmp";

// --- originals.json ---

std::optional<OriginalRecord> record_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  // Gives a pointer into `value`, or null when the key is absent or holds something other than a
  // string. The pointers stay good only as long as `value` does, so the strings are copied out
  // before returning.
  const auto text = [&](const char* key) -> const nlohmann::json* {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? &*found : nullptr;
  };
  const auto length = value.find("length");
  const auto* path = text("path");
  const auto* sha256 = text("sha256");
  const auto* taken_at = text("takenAt");
  // All four fields are required. The length must have been parsed as a non-negative integer: 1024
  // passes, while -1, 1024.0 and "1024" are refused, so the conversion below cannot wrap a sign or
  // drop a fraction.
  if (!path || !sha256 || !taken_at || length == value.end() || !length->is_number_unsigned()) return std::nullopt;
  return OriginalRecord{path->get<std::string>(), sha256->get<std::string>(), taken_at->get<std::string>(),
                        length->get<std::uint64_t>()};
}

std::string serialize_records(const OriginalRecords& records) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [key, record] : records) document[key] = record_to_json(record);  // std::map: sorted keys
  // With the default handler dump throws on a string that is not valid UTF-8; `replace` writes
  // U+FFFD for the bad bytes instead, so one odd path cannot stop the records from being saved.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// originals.json is the only record that makes a restore possible, so it is never written in place:
// the new text goes to a temporary file, reaches the disk, and then replaces the old file in one step.
Result<void> write_records(platform::FileSystem& files, const std::filesystem::path& backups_folder, const OriginalRecords& records) {
  if (auto made = files.create_directories(backups_folder); !made) {
    return fail(errors::io_at("creating the backups folder", backups_folder, made.error()));
  }
  const auto temp = backups_folder / RECORDS_TEMP_FILE;
  if (auto written = files.write_whole_file(temp, serialize_records(records), true); !written) {
    return fail(errors::io_at("writing the records of the original copies to", temp, written.error()));
  }
  // A failure in any step before this one leaves the old records as they were, since only the
  // temporary file has been touched.
  if (auto moved = files.move_replace(temp, backups_folder / RECORDS_FILE); !moved) {
    return fail(errors::io_at("putting the new records in place of", backups_folder / RECORDS_FILE, moved.error()));
  }
  return {};
}

// --- original copies ---

Result<OriginalRecord> record_copy(platform::FileSystem& files, const std::filesystem::path& copy) {
  // The copy is hashed, not the archive, so the record describes the bytes a restore would read
  // back.
  auto sha256 = files.sha256_file_hex(copy);
  if (!sha256) return fail(errors::io_at("hashing the original copy", copy, sha256.error()));
  // This is the time of recording. For an adopted copy it is therefore later than the moment the
  // copy was made.
  const std::string taken_at = rfc3339_utc(platform::unix_seconds_now());
  auto stamp = files.file_stamp(copy);
  if (!stamp) return fail(errors::io_at("reading the size of the original copy", copy, stamp.error()));
  return OriginalRecord{path_text(copy), std::move(*sha256), taken_at, stamp->size};
}

// A copy left under the temporary name by a take that was cut off is incomplete and goes first.
Result<void> copy_original(platform::FileSystem& files, const std::filesystem::path& archive,
                           const std::filesystem::path& copy) {
  // The temporary name is derived from the copy's own name, which is how a leftover from an
  // earlier take is found again.
  const std::filesystem::path temp = temporary_name(copy);
  if (files.exists(temp)) {
    if (auto removed = files.remove_file(temp); !removed) {
      return fail(errors::io_at("removing an unfinished original copy", temp, removed.error()));
    }
  }
  if (auto copied = copy_to_new_name(files, archive, copy); !copied) return fail(copied.error().error);
  return {};
}

// An unrecorded copy is taken for the archive's original only when it is as long as the archive: anything
// else is a piece of a copy, or a copy of another version of the archive, and restoring it would cut the
// archive short or undo a game update. It stays where it is, for the user to look at.
Result<void> check_adoptable(platform::FileSystem& files, const std::filesystem::path& archive,
                             const std::filesystem::path& copy) {
  auto copy_stamp = files.file_stamp(copy);
  if (!copy_stamp) return fail(errors::io_at("reading the size of the original copy", copy, copy_stamp.error()));
  auto archive_stamp = files.file_stamp(archive);
  if (!archive_stamp) return fail(errors::io_at("reading the size of the archive", archive, archive_stamp.error()));
  // For example, a copy of 700 bytes beside an archive of 1000 is refused, and both numbers go
  // into the message.
  if (copy_stamp->size == archive_stamp->size) return {};
  return fail(errors::io_text(path_text(copy) + " is " + std::to_string(copy_stamp->size) + " bytes but the archive " +
                              std::to_string(archive_stamp->size) +
                              ", so it is not taken for the archive's original; it was left as it is and nothing "
                              "was written"));
}

// --- archive state ---

ArchiveVersion version_of(const platform::FileStamp& stamp) { return {stamp.size, stamp.modified_ns}; }

// Hashes the archive and remembers the hash for its version, unless the file changed while it was read.
std::optional<std::string> hash_and_remember(platform::FileSystem& files, ArchiveCache& cache,
                                             const std::filesystem::path& archive, const std::string& key,
                                             const ArchiveVersion& version) {
  // The epoch is read before the long hashing starts. If the cache is cleared meanwhile, the store
  // below still carries the old epoch, which lets the cache tell that the result predates the
  // clearing.
  const ArchiveCache::Epoch epoch = cache.epoch();
  auto sha256 = files.sha256_file_hex(archive);
  if (!sha256) return std::nullopt;
  // The stamp is read again after hashing: if size or time moved, or the stamp cannot be read, the
  // hash may mix old and new bytes and is not filed under `version`. The caller still receives it.
  if (auto after = files.file_stamp(archive); after && version_of(*after) == version) {
    cache.store_hash(epoch, key, version, *sha256);
  }
  return std::move(*sha256);
}

// Whether the archive hashes as the record: from what is known of this version, else by hashing it.
ArchiveState state_against(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive,
                           const OriginalRecord& record) {
  // An archive whose stamp cannot be read counts as changed, as does one that cannot be hashed at
  // the end: Original is returned only on a proven match.
  auto stamp = files.file_stamp(archive);
  if (!stamp) return ArchiveState::Changed;
  ArchiveCache& cache = store.archives();
  const std::string key = path_text(archive);
  const ArchiveVersion version = version_of(*stamp);
  std::optional<std::string> sha256 = cache.hash(key, version);
  if (!sha256) {
    // A verdict answers only for the record it was decided against. Once a new original has been
    // taken the record's hash differs, the old verdict is passed over and the archive is hashed.
    if (auto verdict = cache.verdict(key, version); verdict && verdict->record_sha256 == record.sha256) {
      return verdict->matches ? ArchiveState::Original : ArchiveState::Changed;
    }
    sha256 = hash_and_remember(files, cache, archive, key, version);
  }
  return sha256 && *sha256 == record.sha256 ? ArchiveState::Original : ArchiveState::Changed;
}

}  // namespace

// The ordered JSON type keeps the fields in the order they are set here. The key names must stay
// in step with record_from_json, which rejects a record lacking one of them.
nlohmann::ordered_json record_to_json(const OriginalRecord& record) {
  nlohmann::ordered_json json;
  json["path"] = record.path;
  json["sha256"] = record.sha256;
  json["takenAt"] = record.taken_at;
  json["length"] = record.length;
  return json;
}

std::string_view archive_state_word(ArchiveState state) {
  switch (state) {
    case ArchiveState::Untouched:
      return "untouched";
    case ArchiveState::Original:
      return "original";
    case ArchiveState::Changed:
      return "changed";
    case ArchiveState::Missing:
      // Missing shares the final return, which also gives a value outside the enumeration a word.
      break;
  }
  return "missing";
}

std::string archive_key(const std::filesystem::path& archive) {
  std::string text = path_text(archive);
  std::ranges::replace(text, '/', '\\');
  return lower_case_utf8(text);
}

std::filesystem::path original_copy_path(const std::filesystem::path& archive) {
  std::filesystem::path copy = archive;
  copy += ORIGINAL_SUFFIX;
  return copy;
}

OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  auto text = files.read_whole_file(backups_folder / RECORDS_FILE);
  if (!text) return {};
  // With exceptions turned off, broken text parses to a discarded value. That is not an object, so
  // the next check turns it into an empty set, the same answer as for a file that cannot be read.
  const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object()) return {};
  OriginalRecords records;
  for (const auto& [key, value] : document.items()) {
    auto record = record_from_json(value);
    // One malformed record empties the whole result; a partial set is never returned.
    if (!record) return {};
    records.emplace(key, std::move(*record));
  }
  return records;
}

// Reads originals.json anew on each call, so it sees what the last write_records left there.
std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive) {
  OriginalRecords records = load_records(files, backups_folder);
  const auto found = records.find(archive_key(archive));
  if (found == records.end()) return std::nullopt;
  return std::move(found->second);
}

// The records are taken by value and written back whole with this archive's entry added or
// replaced. They must be the current ones, because an entry absent from them is absent from the
// new file.
Result<TakenOriginal> take_original(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                    const std::filesystem::path& archive, OriginalRecords records) {
  const std::filesystem::path copy = original_copy_path(archive);
  // A copy already lying there outlived its record and may be the only copy of the archive as it was
  // before the first write: it is recorded as it is, never overwritten.
  const bool adopted = files.is_regular_file(copy);
  auto made = adopted ? check_adoptable(files, archive, copy) : copy_original(files, archive, copy);
  if (!made) return fail(made.error());
  auto record = record_copy(files, copy);
  if (!record) return fail(record.error());
  records.insert_or_assign(archive_key(archive), *record);
  // If this write fails the finished copy stays beside the archive, and the next take finds it and
  // goes through the adopting branch.
  if (auto written = write_records(files, backups_folder, records); !written) return fail(written.error());
  return TakenOriginal{std::move(*record), adopted};
}

Result<std::filesystem::path> retire_original_copy(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder,
                                                   const std::filesystem::path& archive) {
  const std::filesystem::path copy = original_copy_path(archive);
  // The dated backup must exist before the copy is removed; in the other order a failed backup
  // would lose the original. If the removal fails, both files remain. The entry in originals.json
  // is not touched here and stays until a later take_original replaces it.
  auto kept = make_dated_backup(files, backups_folder, archive, BackupOptions{.source = copy, .also_keep = {}});
  if (!kept) return fail(kept.error());
  if (auto removed = files.remove_file(copy); !removed) {
    return fail(errors::io_at("removing the original copy kept as a backup", copy, removed.error()));
  }
  return *kept;
}

bool replaced_from_outside(const OriginalRecord& record, std::uint64_t archive_length) {
  return archive_length != record.length;
}

ArchiveState archive_state(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive) {
  // Tested before the records, so an archive that is gone is Missing even when a record of it
  // exists.
  if (!files.is_regular_file(archive)) return ArchiveState::Missing;
  const auto record = find_record(files, store.folder(), archive);
  if (!record) return ArchiveState::Untouched;
  return state_against(files, store, archive, *record);
}

void remember_state(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive,
                    const OriginalRecord& record, ArchiveState state) {
  // Untouched and Missing are not results of a comparison with the record, so there is no verdict
  // to keep.
  if (state != ArchiveState::Original && state != ArchiveState::Changed) return;
  auto stamp = files.file_stamp(archive);
  if (!stamp) return;
  ArchiveCache& cache = store.archives();
  // The record's hash is stored with the verdict, so state_against can tell whether it still
  // applies.
  cache.store_verdict(cache.epoch(), path_text(archive), version_of(*stamp),
                      OriginalVerdict{record.sha256, state == ArchiveState::Original});
}

void remember_hash(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive,
                   std::string sha256) {
  // The stamp is read now, so `sha256` must belong to the bytes in the file at this moment; a
  // write in between would file the hash under the wrong version. Without a stamp nothing is
  // stored, and a later state has to work it out itself.
  auto stamp = files.file_stamp(archive);
  if (!stamp) return;
  ArchiveCache& cache = store.archives();
  cache.store_hash(cache.epoch(), path_text(archive), version_of(*stamp), std::move(sha256));
}

}  // namespace klangbro
