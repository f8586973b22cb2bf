#pragma once
// Original copies beside the archives, their records in originals.json, dated backups, archive state.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/backup_store.h"
#include "core/dated_backup.h"
#include "core/errors.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::string_view ORIGINAL_SUFFIX = ".klangbro-original";

struct OriginalRecord {
  std::string path;
  std::string sha256;
  std::string taken_at;
  std::uint64_t length = 0;
  bool operator==(const OriginalRecord&) const = default;
};
nlohmann::ordered_json record_to_json(const OriginalRecord& record);

using OriginalRecords = std::map<std::string, OriginalRecord>;

enum class ArchiveState { Untouched, Original, Changed, Missing };
std::string_view archive_state_word(ArchiveState state);

// Path text with "/" as "\" and lower-cased: the key of an archive's record.
std::string archive_key(const std::filesystem::path& archive);
std::filesystem::path original_copy_path(const std::filesystem::path& archive);

OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder);
std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive);

struct TakenOriginal {
  OriginalRecord record;
  bool adopted = false;  // an unrecorded copy already lay beside the archive and was recorded as it is
};
// Copies the archive beside itself (through a temporary name) and records it; an existing unrecorded
// copy is never overwritten: it is hashed and recorded when it is as long as the archive, and otherwise the
// take fails and leaves it alone.
Result<TakenOriginal> take_original(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                    const std::filesystem::path& archive, OriginalRecords records);

// Writes never change an archive's length, so an archive whose length differs from its original's was
// replaced from outside the program (a game update). A same-length replacement cannot be told this way.
bool replaced_from_outside(const OriginalRecord& record, std::uint64_t archive_length);
// Keeps the original copy beside the archive as a dated backup and then removes it, so that a new original
// can be taken; returns the backup's path. For an original that no longer belongs to the archive.
Result<std::filesystem::path> retire_original_copy(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder,
                                                   const std::filesystem::path& archive);

// Hashes the archive only when nothing is known yet about its present version.
ArchiveState archive_state(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive);
// Remembers, for the archive's present version, the state a write decided against the record (original or
// changed), so that the next state needs no hash; called while the archive lock is held.
void remember_state(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive,
                    const OriginalRecord& record, ArchiveState state);
// Remembers the hash just verified for the archive's present version (after a restore).
void remember_hash(platform::FileSystem& files, BackupStore& store, const std::filesystem::path& archive,
                   std::string sha256);

}  // namespace klangbro
