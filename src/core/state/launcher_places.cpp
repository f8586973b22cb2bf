// The launchers' places, in search order: Epic's manifests (Windows), then in a Linux home every other Steam,
// Heroic's installed games, Lutris' Wine games, each bottle of Bottles and the plain Wine prefix. Each file is
// the launcher's own: it is only read, and one that is missing or of another form adds nothing.
#include <algorithm>

#include "core/state/launcher_files.h"
#include "core/state/launcher_places.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

using platform::UserFolders;
using std::filesystem::path;

constexpr std::string_view EPIC_KEY = "SOFTWARE\\WOW6432Node\\Epic Games\\EpicGamesLauncher";

// Flatpak gives each app its own folder under ~/.var/app, so a launcher installed that way keeps
// its files apart from a native one.
path flatpak_folder(const UserFolders& user, std::string_view app) {
  return user.home / ".var" / "app" / platform::path_from_text(app);
}

// The folder the registry names for Epic's data, else the usual one.
std::optional<path> epic_manifests(const GameSearchSources& sources) {
  // A registry value that is not blank wins, even if the folder it names does not exist. An absent
  // or blank value, or no registry source, leads to the folder given in the sources.
  if (sources.registry) {
    if (const auto data = sources.registry(platform::RegistryHive::LocalMachine, EPIC_KEY, "AppDataPath")) {
      const auto trimmed = platform::trim_unicode_space(*data);
      if (!trimmed.empty()) return platform::path_from_text(trimmed) / "Manifests";
    }
  }
  return sources.epic_manifests;
}

void add_epic(platform::FileSystem& files, const GameSearchSources& sources, std::vector<GameCandidate>& candidates) {
  const auto folder = epic_manifests(sources);
  if (!folder) return;
  for (const auto& location : epic_manifest_locations(files, *folder))
    candidates.push_back({platform::path_from_text(location), FoundThrough::Epic});
}

void add_steam(platform::FileSystem& files, const UserFolders& user, std::vector<GameCandidate>& candidates) {
  // Each root is expanded through its own library list, as for the roots found earlier. A library
  // already named there is dropped later as a duplicate.
  add_steam_libraries(files,
                      {
                          user.home / ".steam" / "debian-installation",
                          user.home / "snap" / "steam" / "common" / ".local" / "share" / "Steam",
                          flatpak_folder(user, "com.valvesoftware.Steam") / "data" / "Steam",
                      },
                      candidates);
}

void add_heroic(platform::FileSystem& files, const UserFolders& user, std::vector<GameCandidate>& candidates) {
  const path flatpak_config = flatpak_folder(user, "com.heroicgameslauncher.hgl") / "config";
  // Two configuration folders with two lists each make up to four files. All are read, as several
  // installations may exist side by side, and an unreadable one is skipped.
  for (const path& config : {user.config, flatpak_config}) {
    for (const path& list : {config / "heroic" / "legendaryConfig" / "legendary" / "installed.json",
                             config / "legendary" / "installed.json"}) {
      const auto text = files.read_whole_file(list);
      if (!text) continue;
      for (const auto& place : heroic_game_paths(*text))
        candidates.push_back({platform::path_from_text(place), FoundThrough::Heroic});
    }
  }
}

// Lutris writes its paths whole, but a hand-edited configuration may start from the home folder.
path lutris_path(const UserFolders& user, std::string_view text) {
  if (text == "~") return user.home;
  // Both characters are cut: "~/Games/gta" gives "Games/gta" below the home folder. If the slash
  // stayed, "/Games/gta" would be absolute and replace the home folder when joined. Text such as
  // "~name/x" is left as it is.
  if (text.starts_with("~/")) return user.home / platform::path_from_text(text.substr(2));
  return platform::path_from_text(text);
}

void add_lutris(platform::FileSystem& files, const GameSearchSources& sources, const UserFolders& user,
                std::vector<GameCandidate>& candidates) {
  // An empty std::function must not be called, so without a reader Lutris adds nothing.
  if (!sources.lutris_games) return;
  const path flatpak = flatpak_folder(user, "net.lutris.Lutris");
  // Each database is paired with the configuration folders of its own installation, so native and
  // Flatpak settings are not mixed.
  const std::pair<path, std::vector<path>> places[] = {
      {user.data / "lutris" / "pga.db", {user.config / "lutris", user.data / "lutris"}},
      {flatpak / "data" / "lutris" / "pga.db", {flatpak / "config" / "lutris", flatpak / "data" / "lutris"}},
  };
  for (const auto& [database, config_folders] : places) {
    for (const auto& game : sources.lutris_games(database, config_folders)) {
      // Either the name or the slug is enough, so a game with a changed title can still be found
      // by its slug.
      if (!names_the_game(game.name) && !names_the_game(game.slug)) continue;
      // The directory stands in only when no prefix is given; a prefix that is present but empty
      // adds nothing.
      const auto prefix = game.prefix ? game.prefix : game.directory;
      if (prefix && !prefix->empty())
        add_wine_prefix(files, lutris_path(user, *prefix), FoundThrough::Lutris, candidates);
    }
  }
}

void add_bottles(platform::FileSystem& files, const UserFolders& user, std::vector<GameCandidate>& candidates) {
  for (const path& bottles : {user.data / "bottles" / "bottles",
                              flatpak_folder(user, "com.usebottles.bottles") / "data" / "bottles" / "bottles"}) {
    auto entries = files.list_directory(bottles);
    // A folder that cannot be listed is skipped, and the other installation of Bottles is still
    // tried.
    if (!entries) continue;
    std::vector<path> prefixes;
    for (const auto& entry : *entries)
      if (!entry.regular) prefixes.push_back(entry.full_path);
    // Directory listings come in no promised order. Sorting gives the same candidates first on
    // each run, which matters because the first game folder wins.
    std::ranges::sort(prefixes);
    for (const auto& prefix : prefixes) add_wine_prefix(files, prefix, FoundThrough::Bottles, candidates);
  }
}

void add_wine(platform::FileSystem& files, const UserFolders& user, std::vector<GameCandidate>& candidates) {
  // The prefix the user set goes ahead of the usual ~/.wine. When both are the same folder, the
  // repeated candidates are dropped later.
  if (user.wine_prefix) add_wine_prefix(files, *user.wine_prefix, FoundThrough::Wine, candidates);
  add_wine_prefix(files, user.home / ".wine", FoundThrough::Wine, candidates);
}

}  // namespace

void add_launcher_places(platform::FileSystem& files, const GameSearchSources& sources,
                         std::vector<GameCandidate>& candidates) {
  // Epic's places need no home folder, so they are added before the test below, which ends the
  // search when no user folders are given. The steps after it all depend on them.
  add_epic(files, sources, candidates);
  if (!sources.user_folders) return;
  const UserFolders& user = *sources.user_folders;
  add_steam(files, user, candidates);
  add_heroic(files, user, candidates);
  add_lutris(files, sources, user, candidates);
  add_bottles(files, user, candidates);
  add_wine(files, user, candidates);
}

}  // namespace klangbro
