/*
 * Checks how the folder of an installed game is found, chosen and stored, using made-up search
 * sources instead of the machine's own registry and Steam folders. The candidate tests look only
 * at the list that the sources yield, so most paths there need not exist. The fixture's tests go
 * further: they lay out folders on disk, build an AppState over them and check which candidate
 * holds an archive. A folder set by hand takes part in that search through the settings, which is
 * why several tests check the answer, the settings in memory and the saved file separately.
 */
#include "core/state/game_folder.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include <map>
#include <tuple>

#include "core/state/app_state.h"
#include "platform/scratch_folder.h"
#include "support/system_files.h"
#include "platform/files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using platform::RegistryHive;

using RegistryValues = std::map<std::tuple<RegistryHive, std::string, std::string>, std::string>;

// Builds search sources from plain values. What a test leaves out stays empty, so its candidates
// come from nothing but what it names.
GameSearchSources sources_with(RegistryValues registry, std::vector<fs::path> steam_roots = {},
                               std::vector<fs::path> defaults = {}) {
  GameSearchSources sources;
  // The map is moved into the lambda because the lookup runs after this function has returned,
  // when a reference to the parameter would dangle. A key that is not in the map reads as an
  // absent value, not as an empty one.
  sources.registry = [registry = std::move(registry)](RegistryHive hive, std::string_view key,
                                                      std::string_view value) -> std::optional<std::string> {
    const auto found = registry.find({hive, std::string(key), std::string(value)});
    if (found == registry.end()) return std::nullopt;
    return found->second;
  };
  sources.extra_steam_roots = [steam_roots = std::move(steam_roots)] { return steam_roots; };
  sources.default_folders = std::move(defaults);
  return sources;
}

constexpr std::string_view GTA_KEY = "SOFTWARE\\WOW6432Node\\Rockstar Games\\Grand Theft Auto V";
constexpr std::string_view ENHANCED_EDITION_KEY = "SOFTWARE\\WOW6432Node\\Rockstar Games\\GTAV Enhanced";

std::vector<std::string> texts(const std::vector<GameCandidate>& candidates) {
  std::vector<std::string> result;
  for (const auto& candidate : candidates) result.push_back(platform::path_text(candidate.folder));
  return result;
}

// The result holds views, not copies, so the words from found_through_word must outlive the
// candidates they were asked for.
std::vector<std::string_view> places(const std::vector<GameCandidate>& candidates) {
  std::vector<std::string_view> result;
  for (const auto& candidate : candidates) result.push_back(found_through_word(candidate.through));
  return result;
}

// Four bytes of content are enough, since the search goes by the archive's place, name and file
// type. The sfx folder is made first so that the file has somewhere to go.
void make_archive(const fs::path& game, std::string_view file_name) {
  fs::create_directories(game / "x64" / "audio" / "sfx");
  test::put_file(game / "x64" / "audio" / "sfx" / file_name, "RPF7");
}

// Either archive alone is enough. A directory that bears an archive's name does not count, and a
// folder that does not exist gives false rather than an error.
TEST(IsGameFolder, NeedsOneOfTheArchivesAsARegularFile) {
  test::ScratchFolder folder;
  make_archive(folder / "resident-only", "RESIDENT.rpf");
  make_archive(folder / "weapons-only", "WEAPONS_PLAYER.rpf");
  fs::create_directories(folder / "folder-named-like-archive" / "x64" / "audio" / "sfx" / "WEAPONS_PLAYER.rpf");
  fs::create_directories(folder / "empty");

  EXPECT_TRUE(is_game_folder(test::system_files(), folder / "resident-only"));
  EXPECT_TRUE(is_game_folder(test::system_files(), folder / "weapons-only"));
  EXPECT_FALSE(is_game_folder(test::system_files(), folder / "folder-named-like-archive"));
  EXPECT_FALSE(is_game_folder(test::system_files(), folder / "empty"));
  EXPECT_FALSE(is_game_folder(test::system_files(), folder / "absent"));
}

// A line counts when it starts, after blanks, with the lowercase key "path" and ends with the
// quote that closes its value. The value runs to the last quote of the line, so the quotes around
// x stay in it, and an empty value is still returned. "Path", the value without an opening quote
// and the line with a single quote after the key are passed over. The last line needs no line
// break. Four backslashes in this source are two in the text and one in the result.
TEST(ParseLibraryFolders, TakesEveryPathLineAndUndoublesBackslashes) {
  const std::string_view vdf =
      "\"libraryfolders\"\r\n"
      "{\r\n"
      "\t\"0\"\r\n"
      "\t{\r\n"
      "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n"
      "\t\t\"label\"\t\t\"\"\r\n"
      "\t}\r\n"
      "\t\"1\" { \"path\"\t\"D:\\\\SteamLibrary\" }\r\n"  // does not end with a quote: skipped
      "\t\t\"path\"\t\"\"\r\n"
      "\t\t\"path\"  \"/home/p/Spel \"x\" lib\"\n"
      "\t\t\"Path\"\t\"E:\\\\Upper\"\n"
      "\t\t\"path\"\tE:\\\\Unquoted\"\n"
      "\t\t\"path\"\t\"\n"
      "\t\t\"path\"\t\"F:\\\\Last\"";
  EXPECT_EQ(parse_library_folders(vdf),
            (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "", "/home/p/Spel \"x\" lib", "F:\\Last"}));
  EXPECT_EQ(parse_library_folders("\t\"path\"\t\"D:\\\\SteamLibrary\""), std::vector<std::string>{"D:\\SteamLibrary"});
  EXPECT_TRUE(parse_library_folders("").empty());
}

TEST(GameFolderCandidates, FollowTheSearchOrder) {
  test::ScratchFolder folder;
  const fs::path extra_root = folder / "steam";
  fs::create_directories(extra_root / "steamapps");
  // This list lies in the extra Steam root, so its library must come straight after that root's
  // own two candidates and before the default folders.
  test::put_file(extra_root / "steamapps" / "libraryfolders.vdf", "\"path\"\t\"/mnt/lib\"\n");
  // The blanks and slashes are deliberate. Rockstar values are trimmed, and the one made of blanks
  // yields no candidate. The Steam InstallPath keeps its leading space, while SteamPath has its
  // forward slashes turned into backslashes.
  const RegistryValues registry{
      {{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolder"}, "  C:\\Rockstar\\GTA V \t"},
      {{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolderSteam"}, "C:\\Steam GTA"},
      {{RegistryHive::LocalMachine, std::string(ENHANCED_EDITION_KEY), "InstallFolderEpic"}, "C:\\Epic\\GTAV Enhanced"},
      {{RegistryHive::LocalMachine, "SOFTWARE\\Rockstar Games\\Grand Theft Auto V", "InstallFolderEpic"}, "   "},
      {{RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"}, " C:\\Steam"},
      {{RegistryHive::CurrentUser, "SOFTWARE\\Valve\\Steam", "SteamPath"}, "c:/program files (x86)/steam"},
      // Read only after the default folders:
      {{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolderXboxPc"}, "C:\\Xbox GTA"},
      {{RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Rockstar Games\\GTA V Enhanced", "InstallFolder"},
       "C:\\Spaced Enhanced"},
  };
  const auto candidates = game_folder_candidates(
      test::system_files(), sources_with(registry, {extra_root}, {"/opt/default", "/opt/default2"}));
  // The library joined with steamapps, common and the game's folder, with the system's separator.
  const auto game_in = [](const fs::path& library, std::string_view game) {
    return platform::path_text(library / "steamapps" / "common" / platform::path_from_text(game));
  };
  // Three Rockstar folders come first, then two candidates for each of four Steam libraries, two
  // defaults and the two late registry values: 3 + 8 + 2 + 2 = 15. The order matters because the
  // search stops at the first candidate that passes.
  EXPECT_EQ(texts(candidates), (std::vector<std::string>{
                                   "C:\\Rockstar\\GTA V",
                                   "C:\\Steam GTA",
                                   "C:\\Epic\\GTAV Enhanced",
                                   game_in(" C:\\Steam", "Grand Theft Auto V"),
                                   game_in(" C:\\Steam", "Grand Theft Auto V Enhanced"),
                                   game_in("c:\\program files (x86)\\steam", "Grand Theft Auto V"),
                                   game_in("c:\\program files (x86)\\steam", "Grand Theft Auto V Enhanced"),
                                   game_in(extra_root, "Grand Theft Auto V"),
                                   game_in(extra_root, "Grand Theft Auto V Enhanced"),
                                   game_in("/mnt/lib", "Grand Theft Auto V"),
                                   game_in("/mnt/lib", "Grand Theft Auto V Enhanced"),
                                   "/opt/default",
                                   "/opt/default2",
                                   "C:\\Xbox GTA",
                                   "C:\\Spaced Enhanced",
                               }));
  // Has to stay in step with the list above, entry by entry. The late registry values are still
  // reported as "rockstar", although they follow the defaults.
  EXPECT_EQ(places(candidates), (std::vector<std::string_view>{"rockstar", "rockstar", "rockstar", "steam", "steam",
                                                               "steam", "steam", "steam", "steam", "steam", "steam",
                                                               "default", "default", "rockstar", "rockstar"}));
}

// Five folders go in and four come out. The upper-case default equals the first registry value
// once ASCII case and the trailing backslash are ignored, so it is dropped. The two spellings of
// the non-ASCII name differ in the bytes 85 and A5, which ASCII folding leaves alone, so both
// stay. Survivors keep their text as given, trailing separators included.
TEST(GameFolderCandidates, DropLaterDuplicatesIgnoringTrailingSeparatorsAndAsciiCase) {
  const RegistryValues registry{
      {{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolder"},
       "C:\\Program Files\\Rockstar Games\\Grand Theft Auto V\\"},
      {{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolderEpic"}, "/games/\xC3\x85SA"},
  };
  const auto candidates = game_folder_candidates(
      test::system_files(), sources_with(registry, {},
                                         {"C:\\PROGRAM FILES\\Rockstar Games\\Grand Theft Auto V",
                                          platform::path_from_text("/games/\xC3\xA5sa//"), "/games/Other/"}));
  EXPECT_EQ(texts(candidates), (std::vector<std::string>{"C:\\Program Files\\Rockstar Games\\Grand Theft Auto V\\",
                                                         "/games/\xC3\x85SA", "/games/\xC3\xA5sa//", "/games/Other/"}));
}

// The byte FF can't occur in UTF-8, and it spoils the whole list: even the good "/ok" line adds
// nothing. The roots still give two candidates each, also the one that is absent on disk, so 2 x 2
// = 4.
TEST(GameFolderCandidates, UnreadableLibraryListsAddNothing) {
  test::ScratchFolder folder;
  fs::create_directories(folder / "bad" / "steamapps");
  test::put_file(folder / "bad" / "steamapps" / "libraryfolders.vdf", "\"path\"\t\"/mnt/\xFF\"\n\"path\"\t\"/ok\"\n");
  const auto candidates =
      game_folder_candidates(test::system_files(), sources_with({}, {folder / "bad", folder / "absent"}));
  EXPECT_EQ(candidates.size(), 4u) << "each root itself, and nothing from its list";
  EXPECT_TRUE(game_folder_candidates(test::system_files(), GameSearchSources{}).empty());
}

class GameFolderSearch : public testing::Test {
 protected:
  // Puts the chosen folder straight into the settings, past the check in set_game_folder, so a
  // test can start with a choice that is no longer valid. The AppState is built directly in the
  // caller's variable, so it need not be movable.
  AppState make_app(GameSearchSources sources, std::optional<std::string> chosen = std::nullopt) {
    Settings settings;
    settings.game_folder = std::move(chosen);
    return AppState("0.1.0", AppPaths{folder / "data", folder / "local"}, std::move(settings), std::move(sources),
                    test::new_system_files());
  }
  GameSearchSources registry_pointing_at(const fs::path& game) {
    return sources_with({{{RegistryHive::LocalMachine, std::string(GTA_KEY), "InstallFolder"}, game.string()}});
  }

  // Being a member, it outlives the AppState objects that the test bodies create on its paths.
  test::ScratchFolder folder;
};

// Both folders would pass, so the result shows the order of preference and not just that a game
// was found.
TEST_F(GameFolderSearch, ChosenFolderWinsOverOtherInstallations) {
  make_archive(folder / "registry-game", "RESIDENT.rpf");
  make_archive(folder / "chosen-game", "WEAPONS_PLAYER.rpf");
  AppState app = make_app(registry_pointing_at(folder / "registry-game"), (folder / "chosen-game").string());
  EXPECT_EQ(find_game_folder(app), folder / "chosen-game");
}

// The search only reads the setting. A chosen folder that is missing for now stays stored, and the
// registry's folder is used in its place.
TEST_F(GameFolderSearch, ChosenFolderThatFailsTheTestIsSkippedButKept) {
  make_archive(folder / "registry-game", "RESIDENT.rpf");
  AppState app = make_app(registry_pointing_at(folder / "registry-game"), (folder / "gone").string());
  EXPECT_EQ(find_game_folder(app), folder / "registry-game");
  EXPECT_EQ(app.settings_copy().game_folder, (folder / "gone").string());
}

// "first" is never created and "third" would pass too, so "second" shows that failing candidates
// are skipped and the search then stops. With no passing candidate the answer is nullopt.
TEST_F(GameFolderSearch, FirstPassingCandidateIsFound) {
  make_archive(folder / "second", "RESIDENT.rpf");
  make_archive(folder / "third", "RESIDENT.rpf");
  AppState app = make_app(sources_with({}, {}, {folder / "first", folder / "second", folder / "third"}));
  EXPECT_EQ(find_game_folder(app), folder / "second");
  AppState nothing = make_app(sources_with({}, {}, {folder / "first"}));
  EXPECT_EQ(find_game_folder(nothing), std::nullopt);
}

// Only the Enhanced folder exists, and only in the listed library. The search has to get past both
// candidates of the Steam root and the library's "Grand Theft Auto V" before the fourth one
// passes.
TEST_F(GameFolderSearch, FindsTheGameInASteamLibrary) {
  const fs::path library = folder / "SteamLibrary";
  make_archive(library / "steamapps" / "common" / "Grand Theft Auto V Enhanced", "RESIDENT.rpf");
  fs::create_directories(folder / "steam" / "steamapps");
  test::put_file(folder / "steam" / "steamapps" / "libraryfolders.vdf", "\"path\"\t\"" + library.string() + "\"\n");
  AppState app = make_app(sources_with({}, {folder / "steam"}));
  EXPECT_EQ(find_game_folder(app), library / "steamapps" / "common" / "Grand Theft Auto V Enhanced");
}

TEST_F(GameFolderSearch, SetGameFolderRefusesAFolderWithoutArchives) {
  AppState app = make_app(GameSearchSources{}, "/kept");
  const auto set = set_game_folder(app, folder / "not-a-game");
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error(), errors::not_game_folder(folder / "not-a-game"));
  EXPECT_EQ(app.settings_copy().game_folder, "/kept");
  // Building the AppState writes no settings file, so its absence here shows that a refused choice
  // isn't saved either.
  EXPECT_FALSE(fs::exists(app.settings_path));
}

// Choosing the archives' folder, or one on the way to it, is refused with the game folder above it named.
TEST_F(GameFolderSearch, AFolderInsideTheGameNamesTheGameFolderAbove) {
  const fs::path game = folder / "Grand Theft Auto V";
  make_archive(game, "RESIDENT.rpf");
  AppState app = make_app(GameSearchSources{});
  // The folder above is named only when the chosen path ends in x64, x64/audio or x64/audio/sfx,
  // in any ASCII case and with or without a trailing separator, and what lies above passes as a
  // game folder. So "other" in the place of "sfx" gives none.
  const std::pair<fs::path, std::optional<fs::path>> cases[] = {
      {game / "x64" / "audio" / "sfx", game},
      {game / "x64" / "audio", game},
      {game / "x64", game},
      {game / "x64" / "audio" / "sfx" / "", game},
      {game / "X64" / "Audio", game},
      {game / "x64" / "audio" / "other", std::nullopt},
      {game / "mods", std::nullopt},
      {folder / "x64" / "audio" / "sfx", std::nullopt},  // above it is no game folder
  };
  for (const auto& [chosen, above] : cases) {
    // Creates the folder first, so that the refusal comes from what it holds and not from its
    // absence.
    fs::create_directories(chosen);
    const auto set = set_game_folder(app, chosen);
    ASSERT_FALSE(set.has_value()) << chosen;
    EXPECT_EQ(set.error(), errors::not_game_folder(chosen, above)) << chosen;
  }
  EXPECT_EQ(app.settings_copy().game_folder, std::nullopt);
}

TEST_F(GameFolderSearch, SetGameFolderStoresAndSavesTheChoiceOrClearsIt) {
  make_archive(folder / "game", "RESIDENT.rpf");
  AppState app = make_app(GameSearchSources{});
  ASSERT_TRUE(set_game_folder(app, folder / "game").has_value());
  EXPECT_EQ(app.settings_copy().game_folder, (folder / "game").string());
  // Reads the file back from disk, because the settings in memory would look right even if nothing
  // had been saved.
  EXPECT_EQ(load_settings(test::system_files(), app.settings_path).game_folder, (folder / "game").string());

  ASSERT_TRUE(set_game_folder(app, std::nullopt).has_value());
  EXPECT_EQ(app.settings_copy().game_folder, std::nullopt);
  EXPECT_EQ(load_settings(test::system_files(), app.settings_path).game_folder, std::nullopt);
}

TEST_F(GameFolderSearch, SetGameFolderReportsAFailedSaveButKeepsTheChoice) {
  make_archive(folder / "game", "RESIDENT.rpf");
  // A regular file in the data folder's place keeps that folder from being created, so the save
  // must fail.
  test::put_file(folder / "data", "a file where the data folder should be");
  AppState app = make_app(GameSearchSources{});
  const auto set = set_game_folder(app, folder / "game");
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().code, "IO");
  // An error here doesn't mean that the choice was turned down: the new folder is already in use
  // in memory and only the saving failed. A folder without archives, by contrast, leaves the old
  // setting in place.
  EXPECT_EQ(app.settings_copy().game_folder, (folder / "game").string());
}

// Three outcomes are kept apart: no game found, the archive's path, and a game that lacks this
// archive. The last can happen because one archive is enough for a game folder, and its error
// gives the full path where the file was expected.
TEST_F(GameFolderSearch, ArchivePathNamesWhatIsMissing) {
  AppState no_game = make_app(GameSearchSources{});
  EXPECT_EQ(archive_file(no_game, Archive::Resident).error(), errors::no_game());

  make_archive(folder / "game", "RESIDENT.rpf");
  AppState app = make_app(sources_with({}, {}, {folder / "game"}));
  EXPECT_EQ(archive_file(app, Archive::Resident).value().path,
            folder / "game" / "x64" / "audio" / "sfx" / "RESIDENT.rpf");
  const fs::path weapons = folder / "game" / "x64" / "audio" / "sfx" / "WEAPONS_PLAYER.rpf";
  EXPECT_EQ(archive_file(app, Archive::WeaponsPlayer).error(), errors::archive_missing(weapons));
  EXPECT_EQ(archive_file(app, Archive::WeaponsPlayer).error().message, weapons.string() + " is missing");
}

}  // namespace
}  // namespace klangbro
