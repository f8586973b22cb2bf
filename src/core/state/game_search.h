#pragma once
// The game-folder search on its own: where it looks, the candidates in order and the test of a game folder.
// It needs no program state, so the state can hold its sources without knowing the game folder's operations.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/install_sources.h"
#include "platform/lutris.h"

namespace klangbro {

// How the game folder in use was found: the user's choice, or the place of the search that named it.
enum class FoundThrough { Chosen, Rockstar, Steam, Epic, Heroic, Lutris, Bottles, Wine, Default };
// "chosen", "rockstar", "steam", "epic", "heroic", "lutris", "bottles", "wine" or "default".
std::string_view found_through_word(FoundThrough through);

struct GameCandidate {
  std::filesystem::path folder;
  FoundThrough through;
};

// Where the search looks; the system's by default, anything in tests. What is left empty is not looked at.
struct GameSearchSources {
  std::function<std::optional<std::string>(platform::RegistryHive, std::string_view key, std::string_view value)>
      registry;
  std::function<std::vector<std::filesystem::path>()> extra_steam_roots;  // after the registry's roots
  std::vector<std::filesystem::path> default_folders;
  // Looked at after the places above, so that whatever they find comes first:
  std::optional<std::filesystem::path> epic_manifests;  // Epic's manifests when the registry names no folder
  std::optional<platform::UserFolders> user_folders;    // Steam, Heroic, Lutris, Bottles and Wine of a Linux home
  std::function<std::vector<platform::LutrisGame>(const std::filesystem::path& database,
                                                  const std::vector<std::filesystem::path>& config_folders)>
      lutris_games;
};

GameSearchSources system_search_sources();

// WEAPONS_PLAYER.rpf or RESIDENT.rpf is a regular file in folder/x64/audio/sfx.
bool is_game_folder(platform::FileSystem& files, const std::filesystem::path& folder);
// Every candidate in search order after the chosen folder, duplicates dropped (no file probing), each with the
// place that named it.
std::vector<GameCandidate> game_folder_candidates(platform::FileSystem& files, const GameSearchSources& sources);
// Library folders named by the "path" lines of a libraryfolders.vdf text.
std::vector<std::string> parse_library_folders(std::string_view vdf_text);

}  // namespace klangbro
