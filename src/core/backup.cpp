#include "core/backup.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>

#include "core/time_format.h"
#include "core/unicode_text.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

using platform::path_text;

constexpr std::string_view RECORDS_FILE = "originals.json";
constexpr std::string_view TEMP_SUFFIX = ".tmp";

// --- originals.json ---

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

std::string serialize_records(const OriginalRecords& records) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [key, record] : records) document[key] = record_to_json(record);  // std::map: sorted keys
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// originals.json is the only record that makes a restore possible, so it is never written in place:
// the new text goes to a temporary file, reaches the disk, and then replaces the old file in one step.
Result<void> write_records(const std::filesystem::path& backups_folder, const OriginalRecords& records) {
  if (auto made = platform::create_directories(backups_folder); !made) return fail(errors::io(made.error()));
  if (auto written = platform::replace_whole_file(backups_folder / RECORDS_FILE, serialize_records(records)); !written)
    return fail(errors::io(written.error()));
  return {};
}

// --- original copies ---

Result<OriginalRecord> record_copy(const std::filesystem::path& copy) {
  auto sha256 = platform::sha256_file_hex(copy);
  if (!sha256) return fail(errors::io(sha256.error()));
  const std::string taken_at = rfc3339_utc(platform::unix_seconds_now());
  auto stamp = platform::file_stamp(copy);
  if (!stamp) return fail(errors::io(stamp.error()));
  return OriginalRecord{path_text(copy), std::move(*sha256), taken_at, stamp->size};
}

// The copy is made under a temporary name and only moved to its final name once it is complete on
// disk, so a file under the final name is always a whole copy of the archive.
Result<void> copy_original(const std::filesystem::path& archive, const std::filesystem::path& copy) {
  std::filesystem::path temp = copy;
  temp += TEMP_SUFFIX;
  if (platform::exists(temp)) {
    if (auto removed = platform::remove_file(temp); !removed) return fail(errors::io(removed.error()));
  }
  if (auto copied = platform::copy_file_new_flushed(archive, temp); !copied) return fail(errors::io(copied.error()));
  auto source = platform::file_stamp(archive);
  if (!source) return fail(errors::io(source.error()));
  auto copied = platform::file_stamp(temp);
  if (!copied) return fail(errors::io(copied.error()));
  if (copied->size != source->size) {
    (void)platform::remove_file(temp);
    return fail(errors::io_text("the original copy came out " + std::to_string(copied->size) + " bytes long, the archive is " +
                                std::to_string(source->size)));
  }
  if (auto moved = platform::move_replace(temp, copy); !moved) return fail(errors::io(moved.error()));
  return {};
}

// --- dated backups ---

// The sequence number in a backup name made within the same second: the two digits after "<stamp>-".
std::optional<unsigned> sequence_in_name(std::string_view name, std::string_view stamp) {
  if (name.size() < stamp.size() + 3 || !name.starts_with(stamp) || name[stamp.size()] != '-') return std::nullopt;
  const std::string_view digits = name.substr(stamp.size() + 1, 2);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

Result<unsigned> next_sequence(const std::filesystem::path& folder, std::string_view stamp) {
  auto entries = platform::list_directory(folder);
  if (!entries) return fail(errors::io(entries.error()));
  unsigned largest = 0;
  for (const auto& entry : *entries) {
    const std::string name = path_text(entry.full_path.filename());
    if (auto number = sequence_in_name(name, stamp)) largest = std::max(largest, *number);
  }
  return largest + 1;
}

std::string backup_name(std::string_view stamp, unsigned sequence, std::string_view archive_file) {
  std::string number = std::to_string(sequence);
  if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
  std::string name(stamp);
  name += '-';
  name += number;
  name += '-';
  name += archive_file;
  return name;
}

// Regular files of the folder sorted by name; the names sort in the order the backups were made.
Result<std::vector<std::filesystem::path>> regular_files_by_name(const std::filesystem::path& folder) {
  auto entries = platform::list_directory(folder);
  if (!entries) return fail(errors::io(entries.error()));
  std::vector<std::filesystem::path> files;
  for (const auto& entry : *entries) {
    if (entry.regular) files.push_back(entry.full_path);
  }
  std::ranges::sort(files, [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  return files;
}

// The backup just made is never among those deleted: after the clock has been set back, older backups carry
// later stamps and its name sorts first, yet it is the copy the coming write relies on.
Result<void> keep_newest_backups(const std::filesystem::path& folder, const std::filesystem::path& just_made) {
  auto files = regular_files_by_name(folder);
  if (!files) return fail(files.error());
  const std::size_t others_kept = BACKUPS_KEPT - std::min<std::size_t>(std::erase(*files, just_made), 1);
  for (std::size_t i = 0; i + others_kept < files->size(); ++i) {
    if (auto removed = platform::remove_file((*files)[i]); !removed) return fail(errors::io(removed.error()));
  }
  return {};
}

// --- archive state ---

std::optional<std::string> archive_hash(BackupStore& store, const std::filesystem::path& archive) {
  auto stamp = platform::file_stamp(archive);
  if (!stamp) return std::nullopt;
  const std::string key = path_text(archive);
  if (auto cached = store.cached_hash(key, stamp->size, stamp->modified_ns)) return cached;
  auto sha256 = platform::sha256_file_hex(archive);
  if (!sha256) return std::nullopt;
  store.store_hash(key, stamp->size, stamp->modified_ns, *sha256);
  return *sha256;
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

std::string_view archive_state_word(ArchiveState state) {
  switch (state) {
    case ArchiveState::Untouched:
      return "untouched";
    case ArchiveState::Original:
      return "original";
    case ArchiveState::Changed:
      return "changed";
    case ArchiveState::Missing:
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


OriginalRecords load_records(const std::filesystem::path& backups_folder) {
  auto text = platform::read_whole_file(backups_folder / RECORDS_FILE);
  if (!text) return {};
  const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object()) return {};
  OriginalRecords records;
  for (const auto& [key, value] : document.items()) {
    auto record = record_from_json(value);
    if (!record) return {};
    records.emplace(key, std::move(*record));
  }
  return records;
}

std::optional<OriginalRecord> find_record(const std::filesystem::path& backups_folder,
                                          const std::filesystem::path& archive) {
  OriginalRecords records = load_records(backups_folder);
  const auto found = records.find(archive_key(archive));
  if (found == records.end()) return std::nullopt;
  return std::move(found->second);
}

Result<TakenOriginal> take_original(const std::filesystem::path& backups_folder,
                                    const std::filesystem::path& archive, OriginalRecords records) {
  const std::filesystem::path copy = original_copy_path(archive);
  // A copy already lying there outlived its record and may be the only copy of the archive as it was
  // before the first write: it is recorded as it is, never overwritten.
  const bool adopted = platform::is_regular_file(copy);
  if (!adopted) {
    if (auto copied = copy_original(archive, copy); !copied) return fail(copied.error());
  }
  auto record = record_copy(copy);
  if (!record) return fail(record.error());
  records.insert_or_assign(archive_key(archive), *record);
  if (auto written = write_records(backups_folder, records); !written) return fail(written.error());
  return TakenOriginal{std::move(*record), adopted};
}

Result<std::filesystem::path> make_dated_backup(const std::filesystem::path& backups_folder,
                                                const std::filesystem::path& archive) {
  const std::string archive_file = path_text(archive.filename());
  const std::filesystem::path folder = backups_folder / archive.filename();
  if (auto made = platform::create_directories(folder); !made) return fail(errors::io(made.error()));
  const std::string stamp = backup_stamp(platform::unix_seconds_now());
  auto sequence = next_sequence(folder, stamp);
  if (!sequence) return fail(sequence.error());
  const std::filesystem::path backup = folder / backup_name(stamp, *sequence, archive_file);
  if (auto copied = platform::copy_file_replace(archive, backup); !copied) return fail(errors::io(copied.error()));
  if (auto kept = keep_newest_backups(folder, backup); !kept) return fail(kept.error());
  return backup;
}

std::vector<std::string> list_dated_backups(const std::filesystem::path& backups_folder,
                                            std::string_view archive_file_name) {
  auto entries = platform::list_directory(backups_folder / platform::path_from_text(archive_file_name));
  if (!entries) return {};
  std::vector<std::filesystem::path> files;
  for (const auto& entry : *entries) {
    if (entry.regular) files.push_back(entry.full_path);
  }
  std::ranges::sort(files, std::greater<>());
  std::vector<std::string> texts;
  texts.reserve(files.size());
  for (const auto& file : files) texts.push_back(path_text(file));
  return texts;
}

ArchiveState archive_state(BackupStore& store, const std::filesystem::path& archive) {
  if (!platform::is_regular_file(archive)) return ArchiveState::Missing;
  const auto record = find_record(store.folder(), archive);
  if (!record) return ArchiveState::Untouched;
  const auto sha256 = archive_hash(store, archive);
  return sha256 && *sha256 == record->sha256 ? ArchiveState::Original : ArchiveState::Changed;
}

}  // namespace klangbro
