#pragma once
// The records of the original copies: originals.json in the backups folder, one record per archive.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/errors.h"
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

// Path text with "/" as "\" and lower-cased: the key of an archive's record.
std::string archive_key(const std::filesystem::path& archive);

// originals.json as read for a rewrite: the records it holds, and whether anything in it could not be read.
struct RecordsFile {
  OriginalRecords records;            // every record that could be read
  std::optional<std::string> damage;  // what could not be read; nothing when the file is whole or absent
};

// Reads originals.json for a rewrite. A file that does not exist holds no records; a file that cannot be read
// fails with "IO" naming it, since rewriting it would drop every record it holds. A damaged file gives the
// records that could be read and says what could not.
Result<RecordsFile> read_records(platform::FileSystem& files, const std::filesystem::path& backups_folder);

// The records as far as they can be read; never fails (status and restore read them on every call).
OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder);
std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive);

// Writes originals.json with every record, through a temporary file and a move; creates the folder first.
Result<void> write_records(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           const OriginalRecords& records);

// Copies a damaged originals.json to "originals.json.damaged-<stamp>-<NN>" beside it, never over another file,
// before anything rewrites it; returns the copy's path.
Result<std::filesystem::path> keep_damaged_records(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder);

}  // namespace klangbro
