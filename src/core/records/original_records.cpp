#include "core/records/original_records.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/records/atomic_file.h"
#include "core/records/damaged_file.h"
#include "core/base/unicode_text.h"
#include "platform/files.h"

namespace klangbro {

namespace {

using platform::path_text;

std::optional<OriginalRecord> record_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const nlohmann::json* {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? &*found : nullptr;
  };
  const auto length = value.find("length");
  const auto* path = text("path");
  const auto* sha256 = text("sha256");
  const auto* taken_at = text("takenAt");
  if (!path || !sha256 || !taken_at || length == value.end() || !length->is_number_unsigned()) return std::nullopt;
  return OriginalRecord{path->get<std::string>(), sha256->get<std::string>(), taken_at->get<std::string>(),
                        length->get<std::uint64_t>()};
}

// Every record that can be read; a record that cannot is skipped and named, so that it never takes the
// others with it.
RecordsFile parse_records(const std::string& text) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) return RecordsFile{{}, "it is not a JSON object of records"};
  RecordsFile parsed;
  std::vector<std::string> bad_keys;
  for (const auto& [key, value] : document.items()) {
    if (auto record = record_from_json(value)) {
      parsed.records.emplace(key, std::move(*record));
    } else {
      bad_keys.push_back(key);
    }
  }
  if (!bad_keys.empty()) {
    std::string named;
    for (const auto& key : bad_keys) named += (named.empty() ? "" : ", ") + key;
    parsed.damage = "the record of " + named + " is incomplete";
  }
  return parsed;
}

std::string serialize_records(const OriginalRecords& records) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [key, record] : records) document[key] = record_to_json(record);  // std::map: sorted keys
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

nlohmann::ordered_json record_to_json(const OriginalRecord& record) {
  nlohmann::ordered_json json;
  json["path"] = record.path;
  json["sha256"] = record.sha256;
  json["takenAt"] = record.taken_at;
  json["length"] = record.length;
  return json;
}

std::string archive_key(const std::filesystem::path& archive) {
  std::string text = path_text(archive);
  std::ranges::replace(text, '/', '\\');
  return lower_case_utf8(text);
}

Result<RecordsFile> read_records(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  const std::filesystem::path file = backups_folder / RECORDS_FILE;
  auto text = files.read_whole_file(file);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return RecordsFile{};
    return fail(errors::io_at("reading the records of the original copies from", file, text.error()));
  }
  return parse_records(*text);
}

OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  auto read = read_records(files, backups_folder);
  if (!read) return {};
  return std::move(read->records);
}

std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive) {
  OriginalRecords records = load_records(files, backups_folder);
  const auto found = records.find(archive_key(archive));
  if (found == records.end()) return std::nullopt;
  return std::move(found->second);
}

// originals.json is the only record that makes a restore possible, so it is never written in place.
Result<void> write_records(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           const OriginalRecords& records) {
  if (auto made = files.create_directories(backups_folder); !made) {
    return fail(errors::io_at("creating the backups folder", backups_folder, made.error()));
  }
  return write_file_atomically(files, backups_folder / RECORDS_FILE, serialize_records(records),
                               "records of the original copies");
}

Result<std::filesystem::path> keep_damaged_records(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder) {
  return keep_damaged_file(files, backups_folder / RECORDS_FILE);
}

}  // namespace klangbro
