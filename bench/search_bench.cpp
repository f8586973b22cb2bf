// Prints the time of one status (the whole game-folder search and the archives' state) in a scratch home:
// with no launcher present, and with every launcher's place present (Heroic's lists, a Lutris database and its
// game's configuration, three bottles, ~/.wine with Epic's manifests, three Steam roots), the game found in
// the last place looked at, and found nowhere. Usage: search_bench [runs] (default 500); median and best.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/reports/reports.h"
#include "core/state/app_state.h"
#include "platform/lutris.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace klangbro;

// Makes the parent folders first, because an output stream creates a file but no folders. Binary
// mode writes the text byte for byte, and an existing file is replaced.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Two of the three rows have the runner wine and one has linux, so a reader that wants Wine games
// has something to filter out. The first row's configpath, gta-v-1, must match the name of the
// .yml file that fill_places writes.
void lutris_database(const fs::path& file) {
  fs::create_directories(file.parent_path());
  sqlite3* database = nullptr;
  ::sqlite3_open(file.c_str(), &database);
  ::sqlite3_exec(database,
                 "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, runner TEXT, directory TEXT, "
                 "installed INTEGER, configpath TEXT);"
                 "INSERT INTO games (name, slug, runner, directory, installed, configpath) VALUES "
                 "('Grand Theft Auto V', 'grand-theft-auto-v', 'wine', '', 1, 'gta-v-1'),"
                 "('Other', 'other', 'wine', '', 1, 'other-1'), ('Native', 'native', 'linux', '', 1, 'native-1')",
                 nullptr, nullptr, nullptr);
  ::sqlite3_close(database);
}

// Every launcher's place of a home, none holding the game.
void fill_places(const fs::path& home) {
  const fs::path config = home / ".config";
  const fs::path data = home / ".local" / "share";
  // The first entry carries the game's title, but its install_path is a folder that is never
  // created, so following it leads to no game.
  const std::string heroic =
      "{\"9d2d0eb64d5c44529cece33fe2a46482\": {\"install_path\": \"" + (home / "Games/Heroic/GTAV").string() +
      "\", \"title\": \"Grand Theft Auto V\", \"is_dlc\": false}, \"other\": {\"install_path\": \"/x\", "
      "\"title\": \"Other\", \"is_dlc\": false}}";
  put(config / "heroic/legendaryConfig/legendary/installed.json", heroic);
  put(config / "legendary/installed.json", heroic);
  put(home / ".var/app/com.heroicgameslauncher.hgl/config/heroic/legendaryConfig/legendary/installed.json", heroic);
  lutris_database(data / "lutris/pga.db");
  // Named after the configpath in the database. The prefix it gives is not created either.
  put(config / "lutris/games/gta-v-1.yml", "game:\n  prefix: " + (home / "Games/gta-v").string() + "\n");
  for (const char* bottle : {"Gaming", "Office", "Old"})
    fs::create_directories(data / "bottles/bottles" / bottle / "drive_c");
  // Writing this manifest also creates .wine/drive_c, the tree in which main later puts the game.
  // The path is escaped twice, once for C++ and once for JSON, and reads as C:\Other.
  put(home / ".wine/drive_c/ProgramData/Epic/EpicGamesLauncher/Data/Manifests/A.item",
      "{\"AppName\": \"other\", \"MainGameAppName\": \"other\", \"InstallLocation\": \"C:\\\\Other\"}");
  // All three roots list the same library, which lies outside the scratch home.
  for (const char* steam : {".steam/debian-installation", "snap/steam/common/.local/share/Steam",
                            ".var/app/com.valvesoftware.Steam/data/Steam"})
    put(home / steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\" { \"path\" \"/mnt/lib\" }\n}\n");
}

void make_game(const fs::path& game) { put(game / "x64/audio/sfx/RESIDENT.rpf", std::string(4096, 'R')); }

// Needs at least one run: with none, times stays empty and has no front. For an even count the
// median is the upper of the two middle values, so 500 runs give the 251st smallest.
std::pair<double, double> median_and_best_us(const fs::path& home, int runs) {
  GameSearchSources sources;
  // These folders must match the ones fill_places writes to, .config and .local/share under the
  // same home.
  sources.user_folders = platform::UserFolders{home, home / ".config", home / ".local/share", std::nullopt};
  sources.lutris_games = platform::lutris_wine_games;
  // One AppState serves all the runs of a case, so the first run is timed along with the later
  // ones and there is no separate warm-up.
  AppState app("bench", AppPaths{home / "program-data", home / "program-local"}, Settings{}, std::move(sources),
               std::make_shared<platform::SystemFileSystem>());
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const StatusReport status = build_status(app);
    // The clock is read before the first run's result is printed, which keeps the printing out of
    // the figure.
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (i == 0) std::printf("    (found: %s)\n", status.game_folder.value_or("nothing").c_str());
  }
  std::ranges::sort(times);
  return {times[times.size() / 2], times.front()};
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 and is raised to 1, which keeps the median defined.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  std::random_device seed;
  // The random number keeps two benchmarks running at once out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("klangbro-search-bench-" + std::to_string(seed()));
  const fs::path none = root / "none";
  const fs::path all = root / "all";
  const fs::path all_without_game = root / "all-without-game";
  fs::create_directories(none);
  fill_places(all);
  // The only difference between the two filled homes, so a gap between their times comes from the
  // game being there.
  make_game(all / ".wine/drive_c/Program Files (x86)/Steam/steamapps/common/Grand Theft Auto V Enhanced");
  fill_places(all_without_game);
  std::printf("one status, %d runs each (median, best):\n", runs);
  for (const auto& [name, home] :
       {std::pair{"no launcher present", none}, std::pair{"every place present, game in the last", all},
        std::pair{"every place present, no game", all_without_game}}) {
    std::printf("  %s\n", name);
    const auto [median, best] = median_and_best_us(home, runs);
    std::printf("    %.0f us, %.0f us\n", median, best);
  }
  std::error_code ignored;
  // With an error code the removal does not throw, so a failed cleanup leaves the exit status at
  // 0.
  fs::remove_all(root, ignored);
  return 0;
}
