#pragma once
// The places of the search beyond the registry, Steam's roots and the default folders: Epic's manifests, and
// on Linux every Steam, Heroic, Lutris, Bottles and Wine of the home. Within the game-folder search only.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/state/game_search.h"

namespace klangbro {

// Candidates from the launchers' places, in search order, after everything the search looked at before.
void add_launcher_places(platform::FileSystem& files, const GameSearchSources& sources,
                         std::vector<GameCandidate>& candidates);
// For each Steam root: the game's two folders in the root itself and in every library its libraryfolders.vdf lists.
void add_steam_libraries(platform::FileSystem& files, const std::vector<std::filesystem::path>& roots,
                         std::vector<GameCandidate>& candidates);

// Where a Windows path ("D:\Games\GTAV") lies inside a Wine prefix: C: is drive_c, another letter the prefix's
// link dosdevices/<letter>:. Nothing for a path without a drive letter.
std::optional<std::filesystem::path> path_in_wine_prefix(const std::filesystem::path& prefix,
                                                         std::string_view windows_path);
// The default install folders and the Epic manifests' games inside a Wine prefix.
void add_wine_prefix(platform::FileSystem& files, const std::filesystem::path& prefix, FoundThrough through,
                     std::vector<GameCandidate>& candidates);
// The install locations named by the Epic manifests (*.item) of a folder, in file-name order.
std::vector<std::string> epic_manifest_locations(platform::FileSystem& files, const std::filesystem::path& folder);

}  // namespace klangbro
