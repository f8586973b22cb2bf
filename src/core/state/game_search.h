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

namespace klangbro {

// Where the search looks; the system's by default, anything in tests.
struct GameSearchSources {
  std::function<std::optional<std::string>(platform::RegistryHive, std::string_view key, std::string_view value)>
      registry;
  std::function<std::vector<std::filesystem::path>()> extra_steam_roots;  // after the registry's roots
  std::vector<std::filesystem::path> default_folders;
};

GameSearchSources system_search_sources();

// WEAPONS_PLAYER.rpf or RESIDENT.rpf is a regular file in folder/x64/audio/sfx.
bool is_game_folder(platform::FileSystem& files, const std::filesystem::path& folder);
// Every candidate in search order after the chosen folder, duplicates dropped (no file probing).
std::vector<std::filesystem::path> game_folder_candidates(platform::FileSystem& files,
                                                          const GameSearchSources& sources);
// Library folders named by the "path" lines of a libraryfolders.vdf text.
std::vector<std::string> parse_library_folders(std::string_view vdf_text);

}  // namespace klangbro
