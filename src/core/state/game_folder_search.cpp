// The ordered candidates of the game-folder search: registry entries, Steam libraries, default folders, then
// the further Rockstar entries and the launchers' places.
#include <algorithm>
#include <array>
#include <span>

#include "core/state/game_search.h"
#include "core/state/launcher_places.h"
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
// Read after everything above, so that what those find keeps coming first.
constexpr std::array<std::string_view, 1> LATER_ROCKSTAR_VALUES{"InstallFolderXboxPc"};
constexpr std::array<std::string_view, 1> LATER_ROCKSTAR_KEYS{"SOFTWARE\\WOW6432Node\\Rockstar Games\\GTA V Enhanced"};
constexpr std::array<std::string_view, 4> ALL_ROCKSTAR_VALUES{"InstallFolder", "InstallFolderEpic",
                                                              "InstallFolderSteam", "InstallFolderXboxPc"};
// Both names are tried in each library, as either edition may be installed there.
constexpr std::array<std::string_view, 2> STEAM_GAME_FOLDERS{"Grand Theft Auto V", "Grand Theft Auto V Enhanced"};

std::optional<std::string> registry_text(const GameSearchSources& sources, RegistryHive hive, std::string_view key,
                                         std::string_view value) {
  // Calling an empty std::function throws, so an unset registry source is treated as a value that
  // was not found.
  if (!sources.registry) return std::nullopt;
  return sources.registry(hive, key, value);
}

void add_rockstar_entries(const GameSearchSources& sources, std::span<const std::string_view> keys,
                          std::span<const std::string_view> values, std::vector<GameCandidate>& candidates) {
  // Every value of one key comes before the next key, so the order of the keys outweighs the order
  // of the values.
  for (auto key : keys) {
    for (auto value : values) {
      const auto text = registry_text(sources, RegistryHive::LocalMachine, key, value);
      if (!text) continue;
      const auto trimmed = platform::trim_unicode_space(*text);
      // A blank value would become an empty path, which names no folder, so it is dropped here.
      if (!trimmed.empty()) candidates.push_back({platform::path_from_text(trimmed), FoundThrough::Rockstar});
    }
  }
}

std::vector<path> steam_roots(const GameSearchSources& sources) {
  std::vector<path> roots;
  if (auto install =
          registry_text(sources, RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"))
    roots.push_back(platform::path_from_text(*install));
  if (auto steam = registry_text(sources, RegistryHive::CurrentUser, "SOFTWARE\\Valve\\Steam", "SteamPath")) {
    // Steam writes this value with forward slashes. With backslashes, "c:/steam" becomes
    // "c:\steam", which comparison_key can match with "C:\Steam" from the other hive; that key
    // folds case but not separators inside the path.
    std::ranges::replace(*steam, '/', '\\');
    roots.push_back(platform::path_from_text(*steam));
  }
  if (sources.extra_steam_roots) std::ranges::copy(sources.extra_steam_roots(), std::back_inserter(roots));
  return roots;
}

std::vector<std::string> listed_libraries(platform::FileSystem& files, const path& root) {
  const auto text = files.read_whole_file(root / "steamapps" / "libraryfolders.vdf");
  // A list that is missing or not valid UTF-8 yields no further libraries; the root itself is
  // still searched by the caller.
  if (!text || !platform::is_valid_utf8(*text)) return {};
  return parse_library_folders(*text);
}

// Two candidates are one when they differ only in trailing separators or in the case of A to Z.
path::string_type comparison_key(const path& candidate) {
  // "D:\Games\GTAV\" and "d:\games\gtav" both give "d:\games\gtav". The key is only compared; the
  // candidate keeps its own spelling.
  path::string_type key = candidate.native();
  while (!key.empty() && (key.back() == '/' || key.back() == '\\')) key.pop_back();
  for (auto& c : key) c = platform::fold_ascii_case(c);
  return key;
}

// The first of several equal folders is kept, with its place in the order and its FoundThrough. A
// folder named by both a Rockstar entry and a Steam library therefore stays Rockstar.
std::vector<GameCandidate> without_duplicates(std::vector<GameCandidate> candidates) {
  std::vector<GameCandidate> kept;
  std::vector<path::string_type> seen;
  for (auto& candidate : candidates) {
    auto key = comparison_key(candidate.folder);
    if (std::ranges::find(seen, key) != seen.end()) continue;
    seen.push_back(std::move(key));
    kept.push_back(std::move(candidate));
  }
  return kept;
}

}  // namespace

void add_steam_libraries(platform::FileSystem& files, const std::vector<path>& roots,
                         std::vector<GameCandidate>& candidates) {
  for (const auto& root : roots) {
    // The root is a library too and goes first. If its list names the root again and one other
    // folder, there are three libraries and, with two game names, six candidates;
    // without_duplicates later drops the two repeated ones.
    std::vector<path> libraries{root};
    for (const auto& listed : listed_libraries(files, root)) libraries.push_back(platform::path_from_text(listed));
    for (const auto& library : libraries)
      for (auto game : STEAM_GAME_FOLDERS)
        candidates.push_back({library / "steamapps" / "common" / platform::path_from_text(game), FoundThrough::Steam});
  }
}

std::vector<GameCandidate> game_folder_candidates(platform::FileSystem& files, const GameSearchSources& sources) {
  std::vector<GameCandidate> candidates;
  // The order of these calls is the search's preference, since search_game stops at the first
  // folder that passes. Moving a call changes which installation is chosen when there are several,
  // and which source is credited for a folder that several name.
  add_rockstar_entries(sources, ROCKSTAR_KEYS, ROCKSTAR_VALUES, candidates);
  add_steam_libraries(files, steam_roots(sources), candidates);
  for (const auto& folder : sources.default_folders) candidates.push_back({folder, FoundThrough::Default});
  // The same keys are read a second time for the later value alone; adding it to ROCKSTAR_VALUES
  // would put its folders ahead of Steam's and the default ones.
  add_rockstar_entries(sources, ROCKSTAR_KEYS, LATER_ROCKSTAR_VALUES, candidates);
  add_rockstar_entries(sources, LATER_ROCKSTAR_KEYS, ALL_ROCKSTAR_VALUES, candidates);
  add_launcher_places(files, sources, candidates);
  // Duplicates are dropped once at the end, because the same folder can come from different
  // sources.
  return without_duplicates(std::move(candidates));
}

std::string_view found_through_word(FoundThrough through) {
  switch (through) {
    case FoundThrough::Chosen: return "chosen";
    case FoundThrough::Rockstar: return "rockstar";
    case FoundThrough::Steam: return "steam";
    case FoundThrough::Epic: return "epic";
    case FoundThrough::Heroic: return "heroic";
    case FoundThrough::Lutris: return "lutris";
    case FoundThrough::Bottles: return "bottles";
    case FoundThrough::Wine: return "wine";
    case FoundThrough::Default: return "default";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "default";
}

GameSearchSources system_search_sources() {
  // The values are matched to the fields of GameSearchSources by position, so both orders must
  // agree. Names without parentheses are stored as functions and run during a search; the calls
  // run now, and their results are fixed from here on.
  return {platform::read_registry_string,    platform::platform_steam_roots, platform::default_game_folders(),
          platform::epic_manifests_folder(), platform::user_folders(),       platform::lutris_wine_games};
}

}  // namespace klangbro
