#pragma once
// The records of the original copies: originals.json in the backups folder, one record per archive.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive_file.h"
#include "core/base/errors.h"
#include "core/records/record_file.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::string_view RECORDS_FILE = "originals.json";

struct OriginalRecord {
  std::string path;
  std::string sha256;
  std::string taken_at;
  std::uint64_t length = 0;
  bool operator==(const OriginalRecord&) const = default;
};
nlohmann::ordered_json record_to_json(const OriginalRecord& record);

using OriginalRecords = std::map<std::string, OriginalRecord>;

// originals.json as read for a rewrite (record_file.h says what a missing or damaged file gives).
using RecordsFile = RecordFile<OriginalRecords>;

Result<RecordsFile> read_records(platform::FileSystem& files, const std::filesystem::path& backups_folder);

// The records as far as they can be read; never fails (status and restore read them on every call).
OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder);
std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const ArchiveFile& archive);

// Writes originals.json with every record, through a temporary file and a move; creates the folder first.
Result<void> write_records(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           const OriginalRecords& records);

// Copies a damaged originals.json to "originals.json.damaged-<stamp>-<NN>" beside it, never over another file,
// before anything rewrites it; returns the copy's path.
Result<std::filesystem::path> set_aside_damaged_records(platform::FileSystem& files,
                                                        const std::filesystem::path& backups_folder);

}  // namespace klangbro
