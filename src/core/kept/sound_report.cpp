#include "core/kept/sound_report.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "core/records/journal.h"
#include "core/records/original_records.h"
#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/scan/archive_index.h"
#include "core/state/game_folder.h"
#include "core/kept/kept_store.h"
#include "core/scan/names.h"
#include "core/kept/sound_slot.h"
#include "platform/files.h"

namespace klangbro {

namespace {

// The offsets where kept sounds of the archive other than `sound` are in place.
std::set<std::uint64_t> taken_by_others(AppState& app, const std::filesystem::path& archive, const IndexedScan& indexed,
                                        const std::vector<KeptSound>& of_archive, const KeptSound& sound) {
  std::set<std::uint64_t> taken;
  for (const KeptSound& other : of_archive) {
    if (other == sound || other.offset == sound.offset) continue;
    if (kept_sound_in_place(app, archive, indexed, other)) taken.insert(other.offset);
  }
  return taken;
}

SoundPlace place_of(AppState& app, const std::filesystem::path& archive, const IndexedScan& indexed,
                    const std::vector<KeptSound>& of_archive, const KeptSound& sound) {
  SoundPlace place{sound, SoundState::Gone, std::nullopt, std::nullopt, std::nullopt};
  const std::vector<OpenContainer>& containers = indexed.scan->containers;
  if (kept_sound_in_place(app, archive, indexed, sound)) {
    place.state = SoundState::InPlace;
    for (const OpenContainer& container : containers) {
      if (container.offset == sound.offset) place.index = container.index;
    }
    return place;
  }
  const OpenContainer* carrier =
      container_with_identity(containers, sound, taken_by_others(app, archive, indexed, of_archive, sound));
  if (carrier == nullptr) {
    if (container_with_identity(containers, sound) != nullptr) place.reason = HELD_BY_OTHER_SOUND;
    return place;
  }
  place.state = carrier->length >= sound.length ? SoundState::TakenOut : SoundState::NoRoom;
  place.index = carrier->index;
  place.room = carrier->length;
  return place;
}

// An empty value becomes null, which keeps the key in the object.
nlohmann::ordered_json optional_number(const std::optional<std::uint64_t>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_text(const std::optional<std::string_view>& value) {
  return value ? nlohmann::ordered_json(std::string(*value)) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string sound_finding_key(const KeptSound& sound) {
  return sound.sha256 + ":" + std::to_string(sound.offset) + ":" + std::to_string(sound.slot_length);
}

bool kept_sound_in_place(AppState& app, const std::filesystem::path& archive, const IndexedScan& indexed,
                         const KeptSound& sound) {
  const std::string key = platform::path_text(archive);
  const std::string finding = sound_finding_key(sound);
  if (indexed.version) {
    if (auto known = app.archives.holds_sound(key, *indexed.version, finding)) return *known;
  }
  const ArchiveCache::Epoch epoch = app.archives.epoch();
  const bool holds = holds_kept_sound(app.files(), app.backups_folder, archive, sound);
  // Kept only when the archive is still the version scanned.
  if (auto now = archive_version(app.files(), archive); now && indexed.version && *now == *indexed.version) {
    app.archives.store_holds_sound(epoch, key, *now, finding, holds);
  }
  return holds;
}

std::string_view sound_state_word(SoundState state) {
  // Without a default label, compilers can warn when a new state is not handled here.
  switch (state) {
    case SoundState::InPlace: return "inPlace";
    case SoundState::TakenOut: return "takenOut";
    case SoundState::NoRoom: return "noRoom";
    case SoundState::Gone: break;
  }
  return "gone";
}

Result<std::vector<SoundPlace>> places_in(AppState& app, const ArchiveFile& archive, const KeptSounds& kept,
                                          const std::vector<KeptSound>& sounds) {
  std::vector<SoundPlace> places;
  // With nothing to place, the archive is not scanned, so an unreadable one causes no failure
  // here.
  if (sounds.empty()) return places;
  auto indexed = indexed_scan(app.files(), app.archives, archive.path);
  if (!indexed) return fail(indexed.error());
  // Taken from all the records and not from the sounds asked about, so that a sound whose copy is
  // lost still guards the container it is in.
  const std::vector<KeptSound> of_archive = sounds_of(kept, archive);
  for (const KeptSound& sound : sounds) places.push_back(place_of(app, archive.path, *indexed, of_archive, sound));
  return places;
}

std::vector<KeptSound> puttable_sounds(AppState& app, const KeptSounds& kept, const ArchiveFile& archive) {
  std::vector<KeptSound> sounds = sounds_of(kept, archive);
  std::erase_if(sounds, [&](const KeptSound& sound) {
    return !app.files().is_regular_file(kept_copy_path(app.backups_folder, sound.sha256));
  });
  return sounds;
}

namespace {

// The records of older versions are filed under the folder in use by the first report that sees them. The
// report takes no lock a write holds for long: only when no write runs does it write the filing back (the
// writes rewrite sounds.json under the archive lock); otherwise it files them for this report alone.
KeptSounds kept_for_report(AppState& app, const std::optional<std::filesystem::path>& game_folder) {
  if (!game_folder) return load_kept_sounds(app.files(), app.backups_folder);
  // Held until the function returns, so it also covers the writing back inside load_filed_sounds.
  // try_to_lock never waits; when a write has the lock, owns_lock() is false and the file is left
  // alone.
  std::unique_lock no_write(app.archive_lock, std::try_to_lock);
  return load_filed_sounds(app.files(), app.backups_folder, archive_file_in(*game_folder, Archive::Resident),
                           no_write.owns_lock());
}

// How far back the journal is read for the archive's latest change: every write and restore of either archive
// adds one line, so the latest of one archive lies among the newest few.
constexpr std::uint64_t LATEST_CHANGE_LINES = 500;

// The player's own restore took the sound out: a restore made after the sound was written is the archive's
// latest change but for the program's own writes since (a put back of other sounds), and nothing else changed
// the archive since: it still is the original the restore put back, or, after such writes, still of the
// original's length (a game update changes it).
bool taken_out_by_restore(AppState& app, const ArchiveFile& archive, const std::vector<Entry>& newest_first,
                          const KeptSound& sound) {
  const std::string name(archive.file_name());
  bool written_since = false;
  for (const Entry& entry : newest_first) {
    if (entry.archive != name) continue;
    if (entry.kind == EntryKind::Patch) {
      // Times are whole seconds: a write of the sound's length since the sound's own time is taken to be the
      // sound's own write (then no restore came after it).
      if (entry.bytes == sound.length && entry.time >= sound.written_at) return false;
      written_since = true;
      continue;
    }
    if (entry.kind != EntryKind::Restore || entry.time < sound.written_at) return false;
    if (!written_since) {
      return archive_state(app.files(), app.backups_folder, app.archives, archive) == ArchiveState::Original;
    }
    const auto record = find_record(app.files(), app.backups_folder, archive);
    const auto stamp = app.files().file_stamp(archive.path);
    return record && stamp && stamp->size == record->length;
  }
  return false;
}

void add_reasons(AppState& app, const ArchiveFile& archive, std::vector<SoundPlace>& places) {
  const auto asks = [](const SoundPlace& place) { return place.state == SoundState::TakenOut && !place.reason; };
  if (std::ranges::none_of(places, asks)) return;
  // Read once for every sound of the archive: the card is drawn again every few seconds.
  const std::vector<Entry> newest_first = app.journal.read(LATEST_CHANGE_LINES);
  for (SoundPlace& place : places) {
    if (asks(place) && taken_out_by_restore(app, archive, newest_first, place.sound)) place.reason = RESTORED;
  }
}

// Without a game folder every kept sound is shown, by its archive's name.
ArchiveFile archive_for_report(const std::optional<std::filesystem::path>& game_folder, Archive archive) {
  // The path is empty without a game folder, so callers must check the folder before they use it.
  return game_folder ? archive_file_in(*game_folder, archive) : ArchiveFile{archive, {}};
}

bool shown_in_folder(const KeptSound& sound, const std::optional<std::filesystem::path>& game_folder,
                     const ArchiveFile& archive) {
  return game_folder ? belongs_to(sound, archive) : parse_archive(sound.archive) == archive.which;
}

}  // namespace

Result<SoundsReport> sounds_report(AppState& app) {
  const auto game_folder = find_game_folder(app);
  const KeptSounds kept = kept_for_report(app, game_folder);
  SoundsReport report{{}, {}, kept_store_bytes(kept), KEPT_SOUNDS_CAP};
  for (const DroppedSound& dropped : kept.dropped) {
    const bool shown = !game_folder || std::ranges::any_of(ALL_ARCHIVES, [&](Archive archive) {
      return belongs_to(dropped, archive_file_in(*game_folder, archive));
    });
    if (shown) report.dropped.push_back(dropped);
  }
  for (const Archive archive : ALL_ARCHIVES) {
    ArchiveSounds sounds{archive, false, {}};
    const ArchiveFile file = archive_for_report(game_folder, archive);
    std::vector<KeptSound> puttable;
    for (const KeptSound& sound : kept.sounds) {
      if (shown_in_folder(sound, game_folder, file) &&
          app.files().is_regular_file(kept_copy_path(app.backups_folder, sound.sha256))) {
        puttable.push_back(sound);
      }
    }
    sounds.present = game_folder && app.files().is_regular_file(file.path);
    if (sounds.present) {
      auto places = places_in(app, file, kept, puttable);
      if (!places) return fail(places.error());
      sounds.sounds = std::move(*places);
      add_reasons(app, file, sounds.sounds);
    } else {
      // Without a game folder no archive is known to be missing.
      const std::optional<std::string_view> reason =
          game_folder ? std::optional(ARCHIVE_MISSING) : std::optional<std::string_view>();
      for (const KeptSound& sound : puttable) {
        sounds.sounds.push_back(SoundPlace{sound, SoundState::Gone, {}, {}, reason});
      }
    }
    report.archives.push_back(std::move(sounds));
  }
  return report;
}

nlohmann::ordered_json sound_place_to_json(const SoundPlace& place) {
  const KeptSound& sound = place.sound;
  // Stays null for a sound without a file name or with one the lookup does not know; both names
  // are then sent as null.
  const KnownContainer* known = sound.file ? lookup_known(*sound.file) : nullptr;
  nlohmann::ordered_json json;
  json["streamIds"] = sound.stream_ids;
  json["file"] = optional_text(sound.file ? std::optional<std::string_view>(*sound.file) : std::nullopt);
  json["nameSv"] = optional_text(known ? std::optional(known->name_sv) : std::nullopt);
  json["nameEn"] = optional_text(known ? std::optional(known->name_en) : std::nullopt);
  json["length"] = sound.length;
  json["sha256"] = sound.sha256;
  json["writtenAt"] = sound.written_at;
  json["by"] = sound.by;
  json["offset"] = sound.offset;
  json["state"] = sound_state_word(place.state);
  json["index"] = optional_number(place.index);
  json["room"] = optional_number(place.room);
  // Unlike the fields above, this key is present only when there is a reason.
  if (place.reason) json["reason"] = *place.reason;
  return json;
}

nlohmann::ordered_json sounds_report_to_json(const SoundsReport& report) {
  nlohmann::ordered_json json;
  json["archives"] = nlohmann::ordered_json::array();
  for (const ArchiveSounds& archive : report.archives) {
    // An absent archive gets its entry too, with present false, so the page can name it.
    nlohmann::ordered_json item;
    item["archive"] = archive_json_name(archive.archive);
    item["name"] = archive_file_name(archive.archive);
    item["present"] = archive.present;
    item["sounds"] = nlohmann::ordered_json::array();
    for (const SoundPlace& place : archive.sounds) item["sounds"].push_back(sound_place_to_json(place));
    json["archives"].push_back(std::move(item));
  }
  json["dropped"] = nlohmann::ordered_json::array();
  for (const DroppedSound& dropped : report.dropped) json["dropped"].push_back(dropped_sound_to_json(dropped));
  json["keptBytes"] = report.store_bytes;
  json["cap"] = report.cap;
  return json;
}

}  // namespace klangbro
