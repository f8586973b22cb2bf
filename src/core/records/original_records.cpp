/*
 * Turns the records of original copies into JSON text and back. Reading hands parse_records to the
 * shared record file functions, and it checks the document's entries one by one with
 * record_from_json; writing goes the other way, through record_to_json and serialize_records.
 * Nothing is kept in memory between calls, so each lookup reads the file again.
 */
#include "core/records/original_records.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/records/damaged_file.h"
#include "platform/files.h"

namespace klangbro {

namespace {

constexpr std::string_view RECORDS_WHAT = "records of the original copies";

std::optional<OriginalRecord> record_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  // Gives null for an absent key and for a value that is not a string, so one test below covers
  // both.
  const auto text = [&](const char* key) -> const nlohmann::json* {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? &*found : nullptr;
  };
  const auto length = value.find("length");
  const auto* path = text("path");
  const auto* sha256 = text("sha256");
  const auto* taken_at = text("takenAt");
  // The length must be a whole number that fits 64 bits without a sign: 5 passes, while -5, 5.0
  // and "5" make the whole record unreadable.
  if (!path || !sha256 || !taken_at || length == value.end() || !length->is_number_unsigned()) return std::nullopt;
  return OriginalRecord{path->get<std::string>(), sha256->get<std::string>(), taken_at->get<std::string>(),
                        length->get<std::uint64_t>()};
}

// Every record that can be read; a record that cannot is skipped and named, so that it never takes the
// others with it.
RecordsFile parse_records(const std::string& text) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object and so ends up as damage on the next line.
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
  // Two bad keys "a" and "b" give "the record of a, b is incomplete", while the good records stay
  // in the result.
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
  // With the replace handler, a path that is not valid UTF-8 is written with replacement
  // characters; the default handler would throw.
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

Result<RecordsFile> read_records(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  return read_record_file<OriginalRecords>(files, backups_folder / RECORDS_FILE, RECORDS_WHAT, parse_records);
}

// An absent file and an unreadable one both come back as an empty map here; read_records tells
// them apart.
OriginalRecords load_records(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  return load_record_file<OriginalRecords>(files, backups_folder / RECORDS_FILE, parse_records);
}

std::optional<OriginalRecord> find_record(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                          const ArchiveFile& archive) {
  OriginalRecords records = load_records(files, backups_folder);
  const auto found = records.find(archive.record_key());
  if (found == records.end()) return std::nullopt;
  // The map is this call's own copy, so the record can be moved out of it.
  return std::move(found->second);
}

// originals.json is the only record that makes a restore possible, so it is never written in place.
Result<void> write_records(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           const OriginalRecords& records) {
  return write_record_file(files, backups_folder / RECORDS_FILE, serialize_records(records), RECORDS_WHAT);
}

Result<std::filesystem::path> set_aside_damaged_records(platform::FileSystem& files,
                                                        const std::filesystem::path& backups_folder) {
  return set_aside_damaged_file(files, backups_folder / RECORDS_FILE);
}

}  // namespace klangbro
