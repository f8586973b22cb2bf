#pragma once
// Finding the game folder, the user's choice of folder and the archives' paths.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/archive.h"
#include "core/base/errors.h"
#include "platform/file_system.h"
#include "platform/install_sources.h"

namespace klangbro {

class AppState;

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

// The user's choice when it is a game folder, else the search's find.
std::optional<std::filesystem::path> find_game_folder(AppState& app);
// The search alone, as if nothing were chosen.
std::optional<std::filesystem::path> search_game_folder(AppState& app);
Result<void> set_game_folder(AppState& app, std::optional<std::filesystem::path> folder);
std::filesystem::path archive_path_in(const std::filesystem::path& game_folder, Archive archive);
// NO_GAME or ARCHIVE_MISSING when the archive cannot be had.
Result<std::filesystem::path> archive_path(AppState& app, Archive archive);

}  // namespace klangbro
