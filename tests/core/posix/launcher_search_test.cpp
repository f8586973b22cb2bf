// The launchers of a Linux home, each alone in a scratch home with real files: Steam wherever it lives, Heroic
// and legendary, Lutris' Wine games, Bottles and the plain Wine prefix. A launcher's file that is damaged,
// names no game folder or lists only an add-on finds nothing; what the earlier places find still comes first.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "platform/files.h"
#include "platform/lutris.h"
#include "platform/scratch_folder.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

// Runs the game search against homes built on disk and checks both the folder found and the word
// for the way it was found. Each table entry fills a fresh Home through its setup function, then
// Home::search builds an application around that home and searches once. The builders below write
// the launchers' own file formats, so the real parsers and the real Lutris reader are exercised.
// An entry with an empty expected folder must end with no result at all.
constexpr std::string_view GAME_APP = "9d2d0eb64d5c44529cece33fe2a46482";

// One archive holding just the four bytes RPF7 is enough for the folder to count as a game in the
// entries that expect a find.
void make_game(const fs::path& game) {
  fs::create_directories(game / "x64" / "audio" / "sfx");
  test::put_file(game / "x64" / "audio" / "sfx" / "WEAPONS_PLAYER.rpf", "RPF7");
}

// Creates the parent folders first, so an entry can name a deep launcher path in one step.
void put(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  test::put_file(file, text);
}

// Adds quotes but escapes nothing, so the folder must contain no quote or backslash. Serves both
// the JSON lists and Steam's library file.
std::string quoted(const fs::path& folder) { return "\"" + folder.string() + "\""; }

// Builds a JSON object with one entry, keyed by the app name that the entry also repeats. The
// defaults describe the game itself, so an entry overrides only what its case is about.
std::string heroic_list(const fs::path& place, std::string_view app = GAME_APP,
                        std::string_view title = "Grand Theft Auto V", bool dlc = false) {
  return "{\"" + std::string(app) + "\": {\"app_name\": \"" + std::string(app) +
         "\", \"install_path\": " + quoted(place) + ", \"title\": \"" + std::string(title) +
         "\", \"is_dlc\": " + (dlc ? "true" : "false") + ", \"version\": \"1.0\"}}";
}

// The location goes into the JSON as it stands, so callers must pass Windows backslashes already
// doubled for JSON. Equal app and main app names describe the game itself; different ones describe
// an add-on.
std::string epic_item(std::string_view location, std::string_view app = GAME_APP, std::string_view main_app = GAME_APP,
                      bool incomplete = false) {
  return "{\"FormatVersion\": 0, \"bIsIncompleteInstall\": " + std::string(incomplete ? "true" : "false") +
         ", \"DisplayName\": \"Grand Theft Auto V\", \"InstallLocation\": \"" + std::string(location) +
         "\", \"AppName\": \"" + std::string(app) + "\", \"MainGameAppName\": \"" + std::string(main_app) + "\"}";
}

// A failed ASSERT returns from this helper only; the caller carries on with its next statement,
// though the test is marked as failed.
void sql(sqlite3* database, const std::string& statement) {
  char* error = nullptr;
  ASSERT_EQ(::sqlite3_exec(database, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// Lutris' database with one game, in the columns Lutris keeps.
void lutris_database(const fs::path& file, std::string_view name, std::string_view slug, std::string_view runner,
                     std::string_view configpath) {
  fs::create_directories(file.parent_path());
  sqlite3* database = nullptr;
  ASSERT_EQ(::sqlite3_open(file.c_str(), &database), SQLITE_OK);
  // The table is created without a check for an existing one, so this helper works once per
  // database file.
  sql(database,
      "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installer_slug TEXT, platform TEXT, "
      "runner TEXT, executable TEXT, directory TEXT, installed INTEGER, installed_at INTEGER, configpath TEXT)");
  // Values are pasted between single quotes, so none may contain one. The directory column says
  // /nowhere: the real place of the game is known only from the configuration file that configpath
  // names.
  sql(database, "INSERT INTO games (name, slug, runner, directory, installed, configpath) VALUES ('" +
                    std::string(name) + "', '" + std::string(slug) + "', '" + std::string(runner) +
                    "', '/nowhere', 1, '" + std::string(configpath) + "')");
  ::sqlite3_close(database);
}

// The members are initialised in the order they are declared: home needs scratch, and config and
// data need home, so that order must stay.
struct Home {
  test::ScratchFolder scratch;
  const fs::path home = scratch.path();
  const fs::path config = home / ".config";
  const fs::path data = home / ".local" / "share";
  std::vector<fs::path> default_folders;

  void lutris_game(const fs::path& lutris_data, const fs::path& lutris_config, const fs::path& prefix,
                   std::string_view runner = "wine") {
    // The last argument must equal the name of the file written below without its .yml ending,
    // since it is the link between the database row and its configuration.
    lutris_database(lutris_data / "pga.db", "Grand Theft Auto V", "grand-theft-auto-v", runner,
                    "grand-theft-auto-v-1700000000");
    put(lutris_config / "games" / "grand-theft-auto-v-1700000000.yml",
        "game:\n  exe: drive_c/Program Files/Rockstar Games/Grand Theft Auto V/PlayGTAV.exe\n  prefix: " +
            prefix.string() + "\nsystem: {}\nwine:\n  version: lutris-GE\n");
  }

  // Every call builds a new AppState with default settings, so nothing carries over from an
  // earlier search. All the paths handed in lie under the scratch home, except default folders,
  // which are whatever the entry sets.
  std::optional<FoundGame> search() const {
    GameSearchSources sources;
    sources.default_folders = default_folders;
    sources.user_folders = platform::UserFolders{home, config, data, std::nullopt};
    sources.lutris_games = platform::lutris_wine_games;
    AppState app("0.1.0", AppPaths{home / "program-data", home / "program-local"}, Settings{}, std::move(sources),
                 test::new_system_files());
    return search_game(app);
  }
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Place {
  std::string name;
  std::function<void(Home&)> setup;
  std::string found;  // the game folder under the home; empty when nothing is to be found
  std::string_view through;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class LauncherSearch : public testing::TestWithParam<Place> {};

TEST_P(LauncherSearch, FindsTheGameThroughEachPlaceAlone) {
  Home home;
  GetParam().setup(home);
  const auto found = home.search();
  if (GetParam().found.empty()) {
    EXPECT_EQ(found.has_value(), false) << (found ? found->folder.string() : "");
    return;
  }
  ASSERT_TRUE(found.has_value());
  // Paths are compared as text and links are not resolved, so a game found through a link must be
  // reported under the link's path.
  EXPECT_EQ(found->folder, home.home / GetParam().found);
  EXPECT_EQ(found_through_word(found->through), GetParam().through);
}

// These paths convert to the std::string of Place::found by themselves, which works because a
// path's native string is a std::string on POSIX systems.
const fs::path HEROIC_GAME = "Games/Heroic/GTAV";
const fs::path IN_PREFIX = "drive_c/Program Files/Rockstar Games/Grand Theft Auto V";
const fs::path HEROIC_FLATPAK_CONFIG = ".var/app/com.heroicgameslauncher.hgl/config";

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, LauncherSearch,
    testing::Values(
        Place{"HeroicNative",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                put(h.config / "heroic/legendaryConfig/legendary/installed.json", heroic_list(h.home / HEROIC_GAME));
              },
              HEROIC_GAME, "heroic"},
        Place{"HeroicFlatpakByTitle",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                // The app name is unknown here, so only the title can identify the game.
                put(h.home / HEROIC_FLATPAK_CONFIG / "heroic/legendaryConfig/legendary/installed.json",
                    heroic_list(h.home / HEROIC_GAME, "SomeOtherAppName", "Grand Theft Auto V Enhanced"));
              },
              HEROIC_GAME, "heroic"},
        Place{"LegendaryOldPath",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                put(h.config / "legendary/installed.json", heroic_list(h.home / HEROIC_GAME));
              },
              HEROIC_GAME, "heroic"},
        Place{"LutrisGameInsideItsPrefix",
              [](Home& h) {
                make_game(h.home / "Games/gta-v" / IN_PREFIX);
                h.lutris_game(h.data / "lutris", h.config / "lutris", h.home / "Games/gta-v");
              },
              "Games/gta-v" / IN_PREFIX, "lutris"},
        Place{"LutrisFlatpakConfigInItsDataFolder",
              [](Home& h) {
                // The same folder is passed as data and as configuration, so the games folder with
                // the .yml file sits next to pga.db.
                const fs::path lutris = h.home / ".var/app/net.lutris.Lutris/data/lutris";
                make_game(h.home / "Games/gta-v" / IN_PREFIX);
                h.lutris_game(lutris, lutris, h.home / "Games/gta-v");
              },
              "Games/gta-v" / IN_PREFIX, "lutris"},
        Place{"Bottles",
              [](Home& h) { make_game(h.data / "bottles/bottles/Gaming/drive_c/Program Files/Epic Games/GTAV"); },
              ".local/share/bottles/bottles/Gaming/drive_c/Program Files/Epic Games/GTAV", "bottles"},
        Place{"WineDefaultFolder", [](Home& h) { make_game(h.home / ".wine" / IN_PREFIX); }, ".wine" / IN_PREFIX,
              "wine"},
        Place{"WineEpicManifestOnAnotherDrive",
              [](Home& h) {
                make_game(h.home / "disk-d/Games/GTAV");
                fs::create_directories(h.home / ".wine/dosdevices");
                // Wine maps drive letters through links in dosdevices, so D:\Games\GTAV leads to
                // disk-d/Games/GTAV. The expected folder keeps the d: link in its path.
                fs::create_directory_symlink(h.home / "disk-d", h.home / ".wine/dosdevices/d:");
                put(h.home / ".wine/drive_c/ProgramData/Epic/EpicGamesLauncher/Data/Manifests/1A2B.item",
                    epic_item("D:\\\\Games\\\\GTAV"));
              },
              ".wine/dosdevices/d:/Games/GTAV", "wine"},
        Place{"SteamSnap",
              [](Home& h) {
                make_game(h.home / "snap/steam/common/.local/share/Steam/steamapps/common/Grand Theft Auto V");
              },
              "snap/steam/common/.local/share/Steam/steamapps/common/Grand Theft Auto V", "steam"},
        Place{"SteamDebianInstallationLibrary",
              [](Home& h) {
                make_game(h.home / "library/steamapps/common/Grand Theft Auto V Enhanced");
                // The game lies outside Steam's own folder, so this library list is the only
                // pointer to it.
                put(h.home / ".steam/debian-installation/steamapps/libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t" + quoted(h.home / "library") +
                        "\n\t}\n}\n");
              },
              "library/steamapps/common/Grand Theft Auto V Enhanced", "steam"},
        Place{"SteamFlatpakData",
              [](Home& h) {
                make_game(h.home / ".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Grand Theft Auto V");
              },
              ".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Grand Theft Auto V", "steam"},
        Place{"PartOneWinsOverALauncher",
              [](Home& h) {
                // Both this folder and the Heroic one are valid games, so only the order of the
                // search decides.
                make_game(h.home / "default");
                h.default_folders = {h.home / "default"};
                make_game(h.home / HEROIC_GAME);
                put(h.config / "heroic/legendaryConfig/legendary/installed.json", heroic_list(h.home / HEROIC_GAME));
              },
              "default", "default"},
        Place{"DamagedHeroicList",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                const std::string list = heroic_list(h.home / HEROIC_GAME);
                // Cuts off the last quote and both closing braces: the text ends inside the
                // version string.
                put(h.config / "heroic/legendaryConfig/legendary/installed.json", list.substr(0, list.size() - 3));
              },
              "", ""},
        Place{"HeroicListsAFolderThatIsNoGame",
              [](Home& h) {
                fs::create_directories(h.home / HEROIC_GAME);
                put(h.config / "heroic/legendaryConfig/legendary/installed.json", heroic_list(h.home / HEROIC_GAME));
              },
              "", ""},
        Place{"HeroicListsOnlyAnAddOn",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                put(h.config / "heroic/legendaryConfig/legendary/installed.json",
                    heroic_list(h.home / HEROIC_GAME, "AddOnApp", "Grand Theft Auto V: Criminal Pack", true));
              },
              "", ""},
        Place{"HeroicListsAnotherGame",
              [](Home& h) {
                make_game(h.home / HEROIC_GAME);
                // This title begins with the whole of "Grand Theft Auto V", so a plain prefix
                // comparison would wrongly accept it.
                put(h.config / "heroic/legendaryConfig/legendary/installed.json",
                    heroic_list(h.home / HEROIC_GAME, "OtherApp", "Grand Theft Auto Vice City"));
              },
              "", ""},
        Place{"EpicManifestOfAnAddOnOrUnfinished",
              [](Home& h) {
                make_game(h.home / "disk-d/Games/GTAV");
                fs::create_directories(h.home / ".wine/dosdevices");
                fs::create_directory_symlink(h.home / "disk-d", h.home / ".wine/dosdevices/d:");
                const fs::path manifests = h.home / ".wine/drive_c/ProgramData/Epic/EpicGamesLauncher/Data/Manifests";
                // Three manifests point at a real game folder, and each must be rejected for its
                // own reason: an add-on's app name, an unfinished install, and text cut after 40
                // characters, inside the second key.
                put(manifests / "1.item", epic_item("D:\\\\Games\\\\GTAV", "AddOn", GAME_APP));
                put(manifests / "2.item", epic_item("D:\\\\Games\\\\GTAV", GAME_APP, GAME_APP, true));
                put(manifests / "3.item", epic_item("D:\\\\Games\\\\GTAV").substr(0, 40));
              },
              "", ""},
        Place{"DamagedLutrisDatabase",
              [](Home& h) {
                make_game(h.home / "Games/gta-v" / IN_PREFIX);
                h.lutris_game(h.data / "lutris", h.config / "lutris", h.home / "Games/gta-v");
                // Must follow lutris_game, which needs a working database to create its table;
                // this then overwrites the file.
                put(h.data / "lutris/pga.db", "SQLite format 3\0 but nothing after it");
              },
              "", ""},
        Place{"DamagedLutrisConfiguration",
              [](Home& h) {
                make_game(h.home / "Games/gta-v" / IN_PREFIX);
                h.lutris_game(h.data / "lutris", h.config / "lutris", h.home / "Games/gta-v");
                put(h.config / "lutris/games/grand-theft-auto-v-1700000000.yml", "game: [prefix: {\n");
              },
              "", ""},
        Place{"LutrisGameOfAnotherRunner",
              [](Home& h) {
                make_game(h.home / "Games/gta-v" / IN_PREFIX);
                // Differs from the entry that succeeds only in the runner column.
                h.lutris_game(h.data / "lutris", h.config / "lutris", h.home / "Games/gta-v", "linux");
              },
              "", ""}),
    [](const testing::TestParamInfo<Place>& info) { return info.param.name; });

// Lutris may hold its database locked for a write while the search runs: the search still reads it, and takes
// no lock that would keep Lutris waiting.
TEST(LutrisDatabase, IsReadWhileLutrisHoldsItLockedAndNeverLocksItself) {
  Home home;
  make_game(home.home / "Games/gta-v" / IN_PREFIX);
  home.lutris_game(home.data / "lutris", home.config / "lutris", home.home / "Games/gta-v");
  sqlite3* lutris = nullptr;
  ASSERT_EQ(::sqlite3_open((home.data / "lutris/pga.db").c_str(), &lutris), SQLITE_OK);
  // The database is in SQLite's default rollback journal mode, where an exclusive transaction
  // shuts out ordinary readers on other connections.
  sql(lutris, "BEGIN EXCLUSIVE");
  const auto found = home.search();
  // Each statement must return SQLITE_OK, so the search may leave nothing behind that blocks the
  // writer.
  sql(lutris, "UPDATE games SET name = 'Grand Theft Auto V (renamed)'");
  sql(lutris, "COMMIT");
  ::sqlite3_close(lutris);
  // Checked only after the connection is closed, because a failed ASSERT leaves the test at once.
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->through, FoundThrough::Lutris);
}

}  // namespace
}  // namespace klangbro
