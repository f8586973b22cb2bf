#include "core/reports/reports.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/scan/archive_index.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/state/game_folder.h"
#include "core/kept/kept_store.h"
#include "core/kept/sound_report.h"
#include "core/kept/sound_slot.h"
#include "platform/files.h"

namespace klangbro {

namespace {

using Json = nlohmann::ordered_json;
using platform::path_text;

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

ArchiveStatus archive_status(AppState& app, const std::optional<std::filesystem::path>& game_folder, Archive archive) {
  ArchiveStatus status;
  status.archive = archive;
  if (!game_folder) return status;
  const ArchiveFile located = archive_file_in(*game_folder, archive);
  const std::filesystem::path& file = located.path;
  status.path = path_text(file);
  status.present = app.files().is_regular_file(file);
  if (status.present) {
    if (auto stamp = app.files().file_stamp(file)) {
      status.size = stamp->size;
      status.modified_us = stamp->modified_ns / 1000;
    }
  }
  status.state = archive_state(app.files(), app.backups_folder, app.archives, located);
  status.original = find_record(app.files(), app.backups_folder, located);
  status.replaced =
      status.present && status.original && status.size && replaced_from_outside(*status.original, *status.size);
  status.backups = list_dated_backups(app.files(), app.backups_folder, archive_file_name(archive));
  return status;
}

ArchiveListing missing_listing(Archive archive) {
  ArchiveListing listing;
  listing.archive = archive;
  listing.unreachable = known_list(archive);
  return listing;
}

std::vector<const KnownContainer*> unreachable_known(Archive archive, const std::vector<ContainerName>& names) {
  std::vector<const KnownContainer*> left;
  for (const KnownContainer* known : known_list(archive)) {
    const bool given = std::ranges::any_of(names, [&](const ContainerName& name) { return name.known == known; });
    if (!given) left.push_back(known);
  }
  return left;
}

// Each container's room, as the write will find it (sound_slot.h): longer than the container only where the
// slot holds a kept sound in place. Whether it does is remembered per archive version, so that listing an
// archive the program just wrote reads nothing of it.
std::vector<std::uint64_t> rooms_of(AppState& app, const ArchiveFile& archive, const IndexedScan& indexed) {
  const KeptSounds kept = load_filed_sounds(app.files(), app.backups_folder, archive, false);
  const std::vector<KeptSound> of_archive = sounds_of(kept, archive);
  std::vector<std::uint64_t> rooms;
  rooms.reserve(indexed.scan->containers.size());
  for (const OpenContainer& container : indexed.scan->containers) {
    std::optional<KeptSound> in_slot;
    for (const KeptSound& sound : of_archive) {
      if (sound.offset == container.offset && sound.length == container.length &&
          kept_sound_in_place(app, archive.path, indexed, sound)) {
        in_slot = sound;
        break;
      }
    }
    rooms.push_back(slot_room(in_slot, container));
  }
  return rooms;
}

Result<ArchiveListing> archive_listing(AppState& app, Archive archive) {
  const auto game_folder = find_game_folder(app);
  if (!game_folder) return missing_listing(archive);
  const ArchiveFile located = archive_file_in(*game_folder, archive);
  const std::filesystem::path& file = located.path;
  if (!app.files().is_regular_file(file)) return missing_listing(archive);
  auto indexed = indexed_scan(app.files(), app.archives, file);
  if (!indexed) return fail(indexed.error());
  const ArchiveScan& scan = *indexed->scan;
  const std::vector<ContainerName> names = name_containers(archive, scan.containers, scan.archive_length);
  ArchiveListing listing;
  listing.archive = archive;
  listing.present = true;
  listing.state = archive_state(app.files(), app.backups_folder, app.archives, located);
  const std::vector<std::uint64_t> rooms = rooms_of(app, located, *indexed);
  for (std::size_t i = 0; i < scan.containers.size(); ++i) {
    listing.containers.push_back(
        ContainerInfo{scan.containers[i], i < names.size() ? names[i] : ContainerName{}, rooms[i]});
  }
  listing.unreachable = unreachable_known(archive, names);
  return listing;
}

Json archive_status_to_json(const ArchiveStatus& status) {
  Json json;
  json["archive"] = archive_json_name(status.archive);
  json["name"] = archive_file_name(status.archive);
  json["path"] = status.path;
  json["present"] = status.present;
  json["state"] = archive_state_word(status.state);
  json["original"] = status.original ? record_to_json(*status.original) : Json(nullptr);
  json["backups"] = status.backups;
  json["size"] = or_null(status.size);
  json["modifiedUs"] = or_null(status.modified_us);
  if (status.replaced) json["replaced"] = true;
  return json;
}

Json container_to_json(const ContainerInfo& info) {
  const KnownContainer* known = info.name.known;
  const auto known_text = [&](std::string_view KnownContainer::*field) {
    return known ? Json(known->*field) : Json(nullptr);
  };
  Json json;
  json["index"] = info.container.index;
  json["offset"] = info.container.offset;
  json["length"] = info.container.length;
  json["capacity"] = info.container.capacity;
  json["streams"] = info.container.streams;
  json["sampleRate"] = or_null(info.container.sample_rate);
  json["seconds"] = info.container.seconds;
  json["file"] = known_text(&KnownContainer::file);
  json["nameSv"] = known_text(&KnownContainer::name_sv);
  json["nameEn"] = known_text(&KnownContainer::name_en);
  json["certainty"] = certainty_word(info.name.certainty);
  json["room"] = std::max(info.room, info.container.length);
  return json;
}

Json unreachable_to_json(const KnownContainer& known) {
  Json json;
  json["file"] = known.file;
  json["nameSv"] = known.name_sv;
  json["nameEn"] = known.name_en;
  return json;
}

}  // namespace

StatusReport build_status(AppState& app) {
  const auto found = find_game(app);
  const std::optional<std::filesystem::path> game_folder = found ? std::optional(found->folder) : std::nullopt;
  const Settings settings = app.settings_copy();
  StatusReport report;
  report.version = app.version;
  report.language = settings.language;
  report.data_dir = path_text(app.data_dir);
  report.backups_dir = path_text(app.backups_folder);
  if (game_folder) {
    report.game_folder = path_text(*game_folder);
    report.game_found = true;
    report.game_folder_chosen = settings.game_folder && platform::path_from_text(*settings.game_folder) == *game_folder;
    report.found_through = found->through;
  }
  if (report.game_folder_chosen) {
    const auto searched = search_game_folder(app);
    if (searched && *searched != *game_folder) report.found_folder = path_text(*searched);
  }
  for (Archive archive : ALL_ARCHIVES) report.archives.push_back(archive_status(app, game_folder, archive));
  return report;
}

Result<std::vector<ArchiveListing>> listings(AppState& app) {
  std::vector<ArchiveListing> all;
  for (Archive archive : ALL_ARCHIVES) {
    auto listing = archive_listing(app, archive);
    if (!listing) return fail(listing.error());
    all.push_back(std::move(*listing));
  }
  return all;
}

nlohmann::ordered_json status_to_json(const StatusReport& status) {
  Json archives = Json::array();
  for (const auto& archive : status.archives) archives.push_back(archive_status_to_json(archive));
  Json json;
  json["nameSv"] = NAME_SV;
  json["nameEn"] = NAME_EN;
  json["version"] = status.version;
  json["gameFolder"] = or_null(status.game_folder);
  json["gameFound"] = status.game_found;
  json["gameFolderChosen"] = status.game_folder_chosen;
  json["foundFolder"] = or_null(status.found_folder);
  json["archives"] = std::move(archives);
  json["language"] = or_null(status.language);
  json["dataDir"] = status.data_dir;
  json["backupsDir"] = status.backups_dir;
  if (status.found_through) json["foundThrough"] = found_through_word(*status.found_through);
  return json;
}

nlohmann::ordered_json listing_to_json(const ArchiveListing& listing) {
  Json containers = Json::array();
  for (const auto& info : listing.containers) containers.push_back(container_to_json(info));
  Json unreachable = Json::array();
  for (const KnownContainer* known : listing.unreachable) unreachable.push_back(unreachable_to_json(*known));
  Json json;
  json["archive"] = archive_json_name(listing.archive);
  json["name"] = archive_file_name(listing.archive);
  json["present"] = listing.present;
  json["state"] = archive_state_word(listing.present ? listing.state : ArchiveState::Missing);
  json["containers"] = std::move(containers);
  json["unreachable"] = std::move(unreachable);
  return json;
}

nlohmann::ordered_json listings_to_json(const std::vector<ArchiveListing>& all) {
  Json json = Json::array();
  for (const auto& listing : all) json.push_back(listing_to_json(listing));
  return json;
}

}  // namespace klangbro
