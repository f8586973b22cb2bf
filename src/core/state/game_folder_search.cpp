// The ordered candidates of the game-folder search: registry entries, Steam libraries, default folders.
#include <algorithm>
#include <array>

#include "core/state/game_search.h"
#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

using platform::RegistryHive;
using std::filesystem::path;

constexpr std::array<std::string_view, 4> ROCKSTAR_KEYS{
    "SOFTWARE\\WOW6432Node\\Rockstar Games\\Grand Theft Auto V",
    "SOFTWARE\\Rockstar Games\\Grand Theft Auto V",
    "SOFTWARE\\WOW6432Node\\Rockstar Games\\GTAV",
    "SOFTWARE\\WOW6432Node\\Rockstar Games\\GTAV Enhanced",
};
constexpr std::array<std::string_view, 3> ROCKSTAR_VALUES{"InstallFolder", "InstallFolderEpic", "InstallFolderSteam"};
constexpr std::array<std::string_view, 2> STEAM_GAME_FOLDERS{"Grand Theft Auto V", "Grand Theft Auto V Enhanced"};

std::optional<std::string> registry_text(const GameSearchSources& sources, RegistryHive hive, std::string_view key,
                                         std::string_view value) {
  if (!sources.registry) return std::nullopt;
  return sources.registry(hive, key, value);
}

void add_rockstar_entries(const GameSearchSources& sources, std::vector<path>& candidates) {
  for (auto key : ROCKSTAR_KEYS) {
    for (auto value : ROCKSTAR_VALUES) {
      const auto text = registry_text(sources, RegistryHive::LocalMachine, key, value);
      if (!text) continue;
      const auto trimmed = platform::trim_unicode_space(*text);
      if (!trimmed.empty()) candidates.push_back(platform::path_from_text(trimmed));
    }
  }
}

std::vector<path> steam_roots(const GameSearchSources& sources) {
  std::vector<path> roots;
  if (auto install =
          registry_text(sources, RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"))
    roots.push_back(platform::path_from_text(*install));
  if (auto steam = registry_text(sources, RegistryHive::CurrentUser, "SOFTWARE\\Valve\\Steam", "SteamPath")) {
    std::ranges::replace(*steam, '/', '\\');
    roots.push_back(platform::path_from_text(*steam));
  }
  if (sources.extra_steam_roots) std::ranges::copy(sources.extra_steam_roots(), std::back_inserter(roots));
  return roots;
}

std::vector<std::string> listed_libraries(platform::FileSystem& files, const path& root) {
  const auto text = files.read_whole_file(root / "steamapps" / "libraryfolders.vdf");
  if (!text || !platform::is_valid_utf8(*text)) return {};
  return parse_library_folders(*text);
}

void add_steam_libraries(platform::FileSystem& files, const GameSearchSources& sources, std::vector<path>& candidates) {
  for (const auto& root : steam_roots(sources)) {
    std::vector<path> libraries{root};
    for (const auto& listed : listed_libraries(files, root)) libraries.push_back(platform::path_from_text(listed));
    for (const auto& library : libraries)
      for (auto game : STEAM_GAME_FOLDERS)
        candidates.push_back(library / "steamapps" / "common" / platform::path_from_text(game));
  }
}

// Two candidates are one when they differ only in trailing separators or in the case of A to Z.
path::string_type comparison_key(const path& candidate) {
  path::string_type key = candidate.native();
  while (!key.empty() && (key.back() == '/' || key.back() == '\\')) key.pop_back();
  for (auto& c : key) c = platform::fold_ascii_case(c);
  return key;
}

std::vector<path> without_duplicates(std::vector<path> candidates) {
  std::vector<path> kept;
  std::vector<path::string_type> seen;
  for (auto& candidate : candidates) {
    auto key = comparison_key(candidate);
    if (std::ranges::find(seen, key) != seen.end()) continue;
    seen.push_back(std::move(key));
    kept.push_back(std::move(candidate));
  }
  return kept;
}

}  // namespace

std::vector<path> game_folder_candidates(platform::FileSystem& files, const GameSearchSources& sources) {
  std::vector<path> candidates;
  add_rockstar_entries(sources, candidates);
  add_steam_libraries(files, sources, candidates);
  std::ranges::copy(sources.default_folders, std::back_inserter(candidates));
  return without_duplicates(std::move(candidates));
}

GameSearchSources system_search_sources() {
  return {platform::read_registry_string, platform::platform_steam_roots, platform::default_game_folders()};
}

}  // namespace klangbro
