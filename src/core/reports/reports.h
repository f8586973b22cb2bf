#pragma once
// The read-only reports: status of the game and archives, and the listings of open containers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/state/archive_state.h"
#include "core/records/original_records.h"
#include "core/base/errors.h"
#include "core/scan/names.h"
#include "core/state/game_search.h"

namespace klangbro {

class AppState;

struct ArchiveStatus {
  Archive archive;
  std::string path;
  bool present = false;
  ArchiveState state = ArchiveState::Missing;
  std::optional<OriginalRecord> original;
  std::vector<std::string> backups;
  // The archive's version as the file system tells it, so that the window lists it again after any write:
  // its size and its modification time in whole microseconds (exact as a number in the page's script).
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> modified_us;
  // Present with a recorded original of another length: replaced from outside (a game update), so that only a
  // forced restore puts the original back.
  bool replaced = false;
};

struct StatusReport {
  std::string version;
  std::optional<std::string> game_folder;
  bool game_found = false;
  bool game_folder_chosen = false;
  // With a chosen folder: the game folder the search finds, when it is another one (the page offers it).
  std::optional<std::string> found_folder;
  std::vector<ArchiveStatus> archives;
  std::optional<std::string> language;
  std::string data_dir;
  std::string backups_dir;
  // How the game folder in use was found; nothing when none was.
  std::optional<FoundThrough> found_through;
};

struct ContainerInfo {
  OpenContainer container;
  ContainerName name;
  std::uint64_t room = 0;  // the most bytes a replacement may have (sound_slot.h's slot_room)
};

struct ArchiveListing {
  Archive archive;
  bool present = false;
  ArchiveState state = ArchiveState::Missing;
  std::vector<ContainerInfo> containers;
  std::vector<const KnownContainer*> unreachable;
};

StatusReport build_status(AppState& app);
Result<std::vector<ArchiveListing>> listings(AppState& app);

// The window's forms, keys in their fixed order, nulls written out.
nlohmann::ordered_json status_to_json(const StatusReport& status);
nlohmann::ordered_json listing_to_json(const ArchiveListing& listing);
nlohmann::ordered_json listings_to_json(const std::vector<ArchiveListing>& all);

}  // namespace klangbro
