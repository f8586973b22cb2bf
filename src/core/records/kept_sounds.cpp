/*
 * Reads and writes the record of kept and dropped sounds as JSON, and answers which records belong
 * to an archive. Reading goes from text through parse_sounds, which checks each record by itself,
 * so one bad record is counted as damage while the others are still loaded. Writing goes through
 * serialize_sounds, whose output has to satisfy those same checks. Records may lack an archive
 * key; they are then matched by archive name until file_unfiled_sounds gives them one. The
 * functions share no state beyond the KeptSounds passed in.
 */
#include "core/records/kept_sounds.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace klangbro {

namespace {

constexpr std::size_t SHA256_DIGITS = 64;
constexpr std::string_view SOUNDS_WHAT = "kept sounds";

// The hash names a file, so it is taken only as 64 lower-case hexadecimal digits.
bool is_sha256_text(const std::string& text) {
  return text.size() == SHA256_DIGITS &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The pointer leads into `value` and is good only while that document lives. A value that is not
// an object has no members, so the result is null.
const nlohmann::json* member(const nlohmann::json& value, const char* key) {
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> text_of(const nlohmann::json& value, const char* key) {
  const nlohmann::json* found = member(value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Negative numbers, fractions and numbers written as text all give nothing, so -1, 1.5 and "7" are
// refused.
std::optional<std::uint64_t> number_of(const nlohmann::json& value, const char* key) {
  const nlohmann::json* found = member(value, key);
  if (found == nullptr || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// A file name or null; nothing when the key is missing or holds anything else.
std::optional<std::optional<std::string>> file_of(const nlohmann::json& value) {
  const nlohmann::json* found = member(value, "file");
  if (found == nullptr) return std::nullopt;
  // The inner type is spelled out because std::nullopt would empty the outer optional, and a sound
  // without a file name would then count as unreadable.
  if (found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return std::nullopt;
  return std::optional<std::string>(found->get<std::string>());
}

// One bad id rejects the whole list, since a partial list would be a different identity. An empty
// array is accepted.
std::optional<StreamIds> ids_of(const nlohmann::json& value) {
  const nlohmann::json* found = member(value, "streamIds");
  if (found == nullptr || !found->is_array()) return std::nullopt;
  StreamIds ids;
  for (const auto& id : *found) {
    // The limit is tested on the 64-bit value before it is narrowed; 4,294,967,296 would otherwise
    // become id 0.
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > UINT32_MAX) return std::nullopt;
    ids.push_back(id.get<std::uint32_t>());
  }
  return ids;
}

// The suffix test is case-sensitive and comes on top of parse_archive, so a name must satisfy
// both.
bool names_an_archive(const std::string& name) { return parse_archive(name).has_value() && name.ends_with(".rpf"); }

std::optional<KeptSound> sound_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto archive = text_of(value, "archive");
  auto ids = ids_of(value);
  auto file = file_of(value);
  auto sha256 = text_of(value, "sha256");
  auto length = number_of(value, "length");
  auto offset = number_of(value, "offset");
  auto slot_length = number_of(value, "slotLength");
  auto written_at = text_of(value, "writtenAt");
  auto by = text_of(value, "by");
  // A slot shorter than its sound is refused, for example a length of 900 in a slot of 800,
  // because holds_kept_sound subtracts the one from the other without a check of its own.
  if (!archive || !names_an_archive(*archive) || !ids || !file || !sha256 || !is_sha256_text(*sha256) || !length ||
      !offset || !slot_length || *slot_length < *length || !written_at || !by) {
    return std::nullopt;
  }
  // A missing archiveKey does not fail the record. It becomes an empty text, which marks the
  // record as not yet filed under an archive.
  return KeptSound{std::move(*archive),
                   std::move(*ids),
                   std::move(*file),
                   std::move(*sha256),
                   *length,
                   *offset,
                   *slot_length,
                   std::move(*written_at),
                   std::move(*by),
                   text_of(value, "archiveKey").value_or("")};
}

// Unlike for a kept sound, the archive name is taken as any text, so code that uses it must cope
// with a name parse_archive does not know.
std::optional<DroppedSound> dropped_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto archive = text_of(value, "archive");
  auto ids = ids_of(value);
  auto file = file_of(value);
  auto length = number_of(value, "length");
  auto dropped_at = text_of(value, "droppedAt");
  if (!archive || !ids || !file || !length || !dropped_at) return std::nullopt;
  return DroppedSound{std::move(*archive),    std::move(*ids),
                      std::move(*file),       *length,
                      std::move(*dropped_at), text_of(value, "archiveKey").value_or("")};
}

// Reads the items of one list, skipping (and counting) those that cannot be read.
template <class Item, class Parse>
std::size_t read_list(const nlohmann::json& document, const char* key, Parse parse, std::vector<Item>& out) {
  // A missing list counts as no unreadable records, so a file without "dropped" is not reported as
  // damaged. parse_sounds checks for "sounds" itself beforehand.
  const nlohmann::json* list = member(document, key);
  if (list == nullptr || !list->is_array()) return 0;
  std::size_t unreadable = 0;
  for (const auto& value : *list) {
    if (auto item = parse(value)) {
      out.push_back(std::move(*item));
    } else {
      ++unreadable;
    }
  }
  return unreadable;
}

SoundsFile parse_sounds(const std::string& text) {
  // The last argument turns off exceptions: text that is not JSON gives a discarded value, which
  // is not an object and so ends in the damage message below.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json* sounds = document.is_object() ? member(document, "sounds") : nullptr;
  if (sounds == nullptr || !sounds->is_array()) return SoundsFile{{}, "it is not a JSON object with a list of sounds"};
  SoundsFile parsed;
  const std::size_t bad = read_list(document, "sounds", sound_from_json, parsed.records.sounds) +
                          read_list(document, "dropped", dropped_from_json, parsed.records.dropped);
  // The damage is reported beside the records, not instead of them. With ten sounds of which two
  // are bad, eight are returned together with "2 of its records cannot be read".
  if (bad > 0) parsed.damage = std::to_string(bad) + " of its records cannot be read";
  return parsed;
}

// The archive's key follows the keys older versions of the program read, which still read the file.
template <class Record>
nlohmann::ordered_json with_key(nlohmann::ordered_json json, const Record& record) {
  if (!record.archive_key.empty()) json["archiveKey"] = record.archive_key;
  return json;
}

std::string serialize_sounds(const KeptSounds& kept) {
  nlohmann::ordered_json document;
  // The array is created before anything is added, because an untouched member would be written as
  // null when there are no sounds, and parse_sounds would then refuse the file.
  document["sounds"] = nlohmann::ordered_json::array();
  for (const KeptSound& sound : kept.sounds) document["sounds"].push_back(with_key(kept_sound_to_json(sound), sound));
  document["dropped"] = nlohmann::ordered_json::array();
  for (const DroppedSound& dropped : kept.dropped) {
    document["dropped"].push_back(with_key(dropped_sound_to_json(dropped), dropped));
  }
  // Text that is not valid UTF-8 is written with replacement characters; the default handling
  // would throw.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An absent name is written as null and not left out, because file_of treats a missing key as an
// unreadable record.
nlohmann::ordered_json file_or_null(const std::optional<std::string>& file) {
  return file ? nlohmann::ordered_json(*file) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// The archive key is not part of this object; serialize_sounds adds it through with_key when the
// record goes to the file. The key names must match those in sound_from_json.
nlohmann::ordered_json kept_sound_to_json(const KeptSound& sound) {
  nlohmann::ordered_json json;
  json["archive"] = sound.archive;
  json["streamIds"] = sound.stream_ids;
  json["file"] = file_or_null(sound.file);
  json["sha256"] = sound.sha256;
  json["length"] = sound.length;
  json["offset"] = sound.offset;
  json["slotLength"] = sound.slot_length;
  json["writtenAt"] = sound.written_at;
  json["by"] = sound.by;
  return json;
}

nlohmann::ordered_json dropped_sound_to_json(const DroppedSound& dropped) {
  nlohmann::ordered_json json;
  json["archive"] = dropped.archive;
  json["streamIds"] = dropped.stream_ids;
  json["file"] = file_or_null(dropped.file);
  json["length"] = dropped.length;
  json["droppedAt"] = dropped.dropped_at;
  return json;
}

std::filesystem::path sounds_file(const std::filesystem::path& backups_folder) { return backups_folder / SOUNDS_FILE; }

// The copy's name is its hash alone, so records with the same hash share one file.
std::filesystem::path kept_copy_path(const std::filesystem::path& backups_folder, std::string_view sha256) {
  return backups_folder / KEPT_SOUNDS_FOLDER / std::string(sha256);
}

Result<SoundsFile> read_sounds_file(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  return read_record_file<KeptSounds>(files, sounds_file(backups_folder), SOUNDS_WHAT, parse_sounds);
}

KeptSounds load_kept_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder) {
  return load_record_file<KeptSounds>(files, sounds_file(backups_folder), parse_sounds);
}

// The whole file is built from `kept`, so records missing from it are gone from the new text; a
// caller must pass the full set and not one archive's share.
Result<void> write_sounds_file(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                               const KeptSounds& kept) {
  return write_record_file(files, sounds_file(backups_folder), serialize_sounds(kept), SOUNDS_WHAT);
}

std::uint64_t kept_store_bytes(const KeptSounds& kept) {
  std::set<std::string> counted;
  std::uint64_t total = 0;
  for (const KeptSound& sound : kept.sounds) {
    // insert reports whether the hash is new, so a shared copy is counted once. Two records of
    // 1,000 bytes with one hash and a third of 500 with another give 1,500.
    if (counted.insert(sound.sha256).second) total += sound.length;
  }
  return total;
}

namespace {

template <class Record>
bool record_belongs_to(const Record& record, const ArchiveFile& archive) {
  // Without a key only the archive's name can be compared, not the folder it is in. Once a key is
  // present it alone decides.
  if (record.archive_key.empty()) return parse_archive(record.archive) == archive.which;
  return record.archive_key == archive.record_key();
}

template <class Record>
bool file_unfiled(std::vector<Record>& records, const ArchiveFile& in_folder) {
  bool filed = false;
  for (Record& record : records) {
    const auto which = parse_archive(record.archive);
    // Filed records keep their key, so a second run changes nothing and returns false. A name that
    // cannot be parsed has no sibling to take a key from and stays unfiled.
    if (!record.archive_key.empty() || !which) continue;
    // The key is that of the record's own archive, taken as a sibling of `in_folder`, so one call
    // files records of different archives.
    record.archive_key = in_folder.sibling(*which).record_key();
    filed = true;
  }
  return filed;
}

}  // namespace

bool belongs_to(const KeptSound& sound, const ArchiveFile& archive) { return record_belongs_to(sound, archive); }
bool belongs_to(const DroppedSound& dropped, const ArchiveFile& archive) { return record_belongs_to(dropped, archive); }

// The result holds copies in the order of the records; changing them does not change `kept`.
std::vector<KeptSound> sounds_of(const KeptSounds& kept, const ArchiveFile& archive) {
  std::vector<KeptSound> found;
  for (const KeptSound& sound : kept.sounds) {
    if (belongs_to(sound, archive)) found.push_back(sound);
  }
  return found;
}

bool file_unfiled_sounds(KeptSounds& kept, const ArchiveFile& in_folder) {
  // Both lists are processed before the results are joined. Calling the second inside the || would
  // skip the dropped sounds whenever a kept one was filed.
  const bool sounds = file_unfiled(kept.sounds, in_folder);
  const bool dropped = file_unfiled(kept.dropped, in_folder);
  // True means the records changed in memory only; nothing has been written to the file here.
  return sounds || dropped;
}

}  // namespace klangbro
