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
#include "core/errors.h"

namespace klangbro {

inline constexpr std::string_view ORIGINAL_SUFFIX = ".klangbro-original";
inline constexpr std::size_t BACKUPS_KEPT = 10;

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

OriginalRecords load_records(const std::filesystem::path& backups_folder);
std::optional<OriginalRecord> find_record(const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive);

struct TakenOriginal {
  OriginalRecord record;
  bool adopted = false;  // an unrecorded copy already lay beside the archive and was recorded as it is
};
// Copies the archive beside itself (through a temporary name) and records it; an existing unrecorded
// copy is never overwritten but hashed and recorded.
Result<TakenOriginal> take_original(const std::filesystem::path& backups_folder,
                                    const std::filesystem::path& archive, OriginalRecords records);

// Copies the archive into backups/<file name>/ with a dated name; keeps the ten newest files there.
Result<std::filesystem::path> make_dated_backup(const std::filesystem::path& backups_folder,
                                                const std::filesystem::path& archive);
// Full paths of the archive's dated backups, newest first; empty when the folder cannot be listed.
std::vector<std::string> list_dated_backups(const std::filesystem::path& backups_folder,
                                            std::string_view archive_file_name);

ArchiveState archive_state(BackupStore& store, const std::filesystem::path& archive);

}  // namespace klangbro
