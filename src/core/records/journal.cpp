#include "core/records/journal.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/strict_json.h"
#include "core/base/time_format.h"
#include "platform/system.h"
#include "platform/utf8.h"

namespace klangbro {

namespace {

using Json = nlohmann::json;

bool read_text(const Json& object, const char* key, std::string& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

// Absent and null leave the field empty; anything but text fails the line.
bool read_optional_text(const Json& object, const char* key, std::optional<std::string>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

// Only non-negative integers count; negative or fractional numbers fail the line.
bool read_optional_count(const Json& object, const char* key, std::optional<std::uint64_t>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_number_unsigned()) return false;
  out = found->get<std::uint64_t>();
  return true;
}

// A word the program never writes fails the line like a value of the wrong type.
template <class Word>
bool read_word(const Json& object, const char* key, std::optional<Word> (*from_word)(std::string_view), Word& out) {
  std::string text;
  if (!read_text(object, key, text)) return false;
  const std::optional<Word> word = from_word(text);
  if (!word) return false;
  out = *word;
  return true;
}

std::optional<Entry> parse_entry(std::string_view line) {
  const std::optional<Json> value = parse_strict_json(line, DuplicateKeys::RefusedAtAnyDepth);
  if (!value || !value->is_object()) return std::nullopt;
  Entry entry;
  const bool ok =
      read_text(*value, "time", entry.time) && read_word(*value, "kind", entry_kind_from_word, entry.kind) &&
      read_text(*value, "archive", entry.archive) && read_word(*value, "by", actor_from_word, entry.by) &&
      read_optional_count(*value, "index", entry.index) && read_optional_text(*value, "file", entry.file) &&
      read_optional_count(*value, "bytes", entry.bytes) && read_optional_text(*value, "backup", entry.backup) &&
      read_optional_text(*value, "kept", entry.safety_backup) && read_optional_text(*value, "was", entry.was) &&
      read_optional_text(*value, "noBackup", entry.no_backup);
  if (!ok) return std::nullopt;
  return entry;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

nlohmann::ordered_json entry_to_json(const Entry& entry) {
  nlohmann::ordered_json json;
  json["time"] = entry.time;
  json["kind"] = entry_kind_word(entry.kind);
  json["archive"] = entry.archive;
  if (entry.index) json["index"] = *entry.index;
  if (entry.file) json["file"] = *entry.file;
  if (entry.bytes) json["bytes"] = *entry.bytes;
  if (entry.backup) json["backup"] = *entry.backup;
  if (entry.safety_backup) json["kept"] = *entry.safety_backup;
  if (entry.was) json["was"] = *entry.was;
  if (entry.no_backup) json["noBackup"] = *entry.no_backup;
  json["by"] = actor_word(entry.by);
  return json;
}

std::optional<Warning> journal_warning(const Result<Entry>& appended) {
  if (appended) return std::nullopt;
  return Warning{WarningCode::JournalNotWritten,
                 "the change was made but its line could not be written to the journal: " + appended.error().message};
}

Journal::Journal(platform::FileSystem& files, std::filesystem::path file) : files_(files), file_(std::move(file)) {}

namespace {

// A last line without its line feed (a write cut short by a full disk, or a file edited by hand) would run
// into the next entry and take it down with it when read.
bool ends_inside_a_line(platform::FileSystem& files, const std::filesystem::path& file) {
  auto opened = files.open_read(file);
  if (!opened) return false;
  auto size = (*opened)->size();
  if (!size || *size == 0) return false;
  std::byte last{};
  auto read = (*opened)->read_at(*size - 1, std::span(&last, 1));
  return read && *read == 1 && last != std::byte{'\n'};
}

}  // namespace

Result<Entry> Journal::append(Entry entry) {
  std::scoped_lock lock(mutex_);
  if (entry.time.empty()) entry.time = rfc3339_utc(platform::unix_seconds_now());
  if (file_.has_parent_path()) {
    if (auto made = files_.create_directories(file_.parent_path()); !made) {
      return fail(errors::io_at("creating the journal's folder", file_.parent_path(), made.error()));
    }
  }
  // Text that is not UTF-8 is written with U+FFFD instead of failing the whole line.
  std::string line = entry_to_json(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  if (ends_inside_a_line(files_, file_)) line.insert(line.begin(), '\n');
  const auto before = files_.file_stamp(file_);
  if (auto written = files_.append_to_file(file_, line); !written) {
    parsed_.reset();
    return fail(errors::io_at("appending to the journal", file_, written.error()));
  }
  keep_in_step(before ? before->size : 0, line);
  return entry;
}

// Adds the appended line to what was parsed when the file was exactly as parsed before it and holds nothing but
// the line after it; anything else (a change from outside, a file that appeared) has it read again.
void Journal::keep_in_step(std::uint64_t size_before, std::string_view appended) {
  const auto after = files_.file_stamp(file_);
  const bool in_step = parsed_ && after && parsed_->size == size_before && after->size == size_before + appended.size();
  if (!in_step) {
    parsed_.reset();
    return;
  }
  if (parsed_->readable) {
    // A leading line feed only ends a line cut short before; that line was already parsed as the last one.
    std::string_view line = appended.substr(appended.starts_with('\n') ? 1 : 0);
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (auto entry = parse_entry(line)) parsed_->entries.push_back(std::move(*entry));
  }
  parsed_->size = after->size;
  parsed_->modified_ns = after->modified_ns;
}

const Journal::Parsed& Journal::parsed() const {
  const auto stamp = files_.file_stamp(file_);
  const bool known = parsed_ && stamp && parsed_->size == stamp->size && parsed_->modified_ns == stamp->modified_ns;
  if (known) return *parsed_;
  Parsed fresh;
  auto text = files_.read_whole_file(file_);
  // The stamp is taken before the read: a change during the read makes the next read look again.
  if (stamp && text) {
    fresh.size = stamp->size;
    fresh.modified_ns = stamp->modified_ns;
  }
  // A journal not written yet reads as empty and is kept in step from its first append on.
  fresh.readable = text ? platform::is_valid_utf8(*text) : !stamp;
  if (fresh.readable && text) {
    for (std::string_view line : split_lines(*text)) {
      if (auto entry = parse_entry(line)) fresh.entries.push_back(std::move(*entry));
    }
  }
  parsed_ = std::move(fresh);
  return *parsed_;
}

std::vector<Entry> Journal::read(std::uint64_t limit) const {
  std::scoped_lock lock(mutex_);
  const std::vector<Entry>& entries = parsed().entries;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(limit, entries.size()));
  return std::vector<Entry>(entries.rbegin(), entries.rbegin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace klangbro
