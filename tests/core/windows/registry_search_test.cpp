// The game-folder search on Windows, reading the real registry of the test's private Wine prefix: each registry
// source finds a game whose path holds characters outside ASCII.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "support/registry_keys.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using platform::path_from_text;
using platform::path_text;

void make_archive(const fs::path& game) {
  fs::create_directories(game / "x64" / "audio" / "sfx");
  test::put_file(game / "x64" / "audio" / "sfx" / "RESIDENT.rpf", "RPF7");
}

// The search with the system's own sources: the registry, Steam's folders and the default install folders.
std::optional<fs::path> found_with_system_sources(const fs::path& data) {
  AppState app("0.1.0", AppPaths{data / "data", data / "local"}, Settings{}, system_search_sources(),
               test::new_system_files());
  return find_game_folder(app);
}

struct RegistrySource {
  HKEY hive;
  std::wstring_view key;
  std::wstring_view value;
  std::string_view under_value;  // where the game folder is, seen from the value ("" for the value itself)
};

class RegistrySearch : public testing::TestWithParam<RegistrySource> {
 protected:
  test::ScratchFolder folder;
  test::RegistryKeys keys;
  const fs::path root = folder.path() / path_from_text("Sp\xC3\xA9l \xE2\x9C\x93 \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
};

TEST_P(RegistrySearch, FindsTheGameThroughTheRegistryWithANonAsciiPath) {
  const RegistrySource& source = GetParam();
  const fs::path game = source.under_value.empty() ? root : root / path_from_text(source.under_value);
  make_archive(game);
  std::string stored = path_text(root);
  if (source.value == L"SteamPath") std::ranges::replace(stored, '\\', '/');  // as Steam writes it
  ASSERT_TRUE(keys.put_text(source.hive, source.key, source.value, stored));
  EXPECT_EQ(path_text(found_with_system_sources(folder.path()).value_or(fs::path())), path_text(game));
}

INSTANTIATE_TEST_SUITE_P(
    EverySource, RegistrySearch,
    testing::Values(RegistrySource{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Rockstar Games\\Grand Theft Auto V",
                                   L"InstallFolder", ""},
                    RegistrySource{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Rockstar Games\\Grand Theft Auto V",
                                   L"InstallFolderEpic", ""},
                    RegistrySource{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Rockstar Games\\GTAV Enhanced",
                                   L"InstallFolderSteam", ""},
                    RegistrySource{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath",
                                   "steamapps\\common\\Grand Theft Auto V"},
                    RegistrySource{HKEY_CURRENT_USER, L"SOFTWARE\\Valve\\Steam", L"SteamPath",
                                   "steamapps\\common\\Grand Theft Auto V Enhanced"}));

TEST_F(RegistrySearch, FindsTheGameInASteamLibraryListedWithANonAsciiPath) {
  const fs::path steam = folder.path() / "Steam";
  const fs::path library = root / "SteamLibrary";
  make_archive(library / "steamapps" / "common" / "Grand Theft Auto V");
  fs::create_directories(steam / "steamapps");
  std::string listed = path_text(library);
  for (std::size_t at = 0; (at = listed.find('\\', at)) != std::string::npos; at += 2) listed.insert(at, "\\");
  test::put_file(steam / "steamapps" / "libraryfolders.vdf",
                 "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + listed + "\"\n\t}\n}\n");
  ASSERT_TRUE(
      keys.put_text(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath", path_text(steam)));
  EXPECT_EQ(path_text(found_with_system_sources(folder.path()).value_or(fs::path())),
            path_text(library / "steamapps" / "common" / "Grand Theft Auto V"));
}

// A game put into a default install folder for one test, which runs only in the test's own Wine prefix; the
// test skips itself where such a folder was there before it.
class DefaultFolder {
 public:
  explicit DefaultFolder(fs::path game) : game_(std::move(game)) { make_archive(game_); }
  ~DefaultFolder() {
    std::error_code ignored;
    fs::remove_all(game_, ignored);
  }
  DefaultFolder(const DefaultFolder&) = delete;
  DefaultFolder& operator=(const DefaultFolder&) = delete;

 private:
  fs::path game_;
};

TEST_F(RegistrySearch, WithoutRegistryEntriesTheDefaultInstallFoldersAreTried) {
  const fs::path epic = L"C:\\Program Files\\Epic Games\\GTAV Enhanced";
  const fs::path steam = L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Grand Theft Auto V";
  if (fs::exists(epic) || fs::exists(steam)) GTEST_SKIP() << "a game is installed in a default folder here";
  {
    DefaultFolder installed(steam);
    EXPECT_EQ(found_with_system_sources(folder.path()), steam);
  }
  DefaultFolder installed(epic);
  DefaultFolder also_installed(steam);
  EXPECT_EQ(found_with_system_sources(folder.path()), epic) << "Epic's folders come before Steam's";
}

// A folder on another drive than the test's scratch folder, removed with everything in it when the test ends:
// Wine's Z: is the Linux root, so Z:\tmp serves; where there is none the test skips itself.
class OtherDriveFolder {
 public:
  explicit OtherDriveFolder(const fs::path& scratch) {
    const fs::path root = L"Z:\\tmp";
    std::error_code error;
    if (scratch.root_name() == root.root_name() || !fs::is_directory(root, error)) return;
    std::random_device seed;
    path_ = root / ("klangbro-epic-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    if (!fs::create_directories(path_, error)) path_.clear();
  }
  ~OtherDriveFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  OtherDriveFolder(const OtherDriveFolder&) = delete;
  OtherDriveFolder& operator=(const OtherDriveFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Epic's manifests folder named through the registry, with one manifest of GTA V installed at `location`.
void register_epic_manifest(test::RegistryKeys& keys, const fs::path& scratch, const fs::path& location,
                            bool incomplete) {
  const fs::path data = scratch / "Epic" / "EpicGamesLauncher" / "Data";
  fs::create_directories(data / "Manifests");
  const nlohmann::json manifest{
      {"FormatVersion", 0},
      {"bIsIncompleteInstall", incomplete},
      {"DisplayName", "Grand Theft Auto V"},
      {"InstallLocation", path_text(location)},
      {"AppName", "9d2d0eb64d5c44529cece33fe2a46482"},
      {"MainGameAppName", "9d2d0eb64d5c44529cece33fe2a46482"},
  };
  test::put_file(data / "Manifests" / "4F1C2A.item", manifest.dump(4));
  ASSERT_TRUE(keys.put_text(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Epic Games\\EpicGamesLauncher", L"AppDataPath",
                            path_text(data) + "\\"));
}

TEST_F(RegistrySearch, FindsAnEpicGameOnAnotherDriveThroughItsManifest) {
  const OtherDriveFolder drive(folder.path());
  if (drive.path().empty()) GTEST_SKIP() << "no other drive to install on";
  const fs::path game = drive.path() / "Epic Games" / path_from_text("GTAV \xE2\x9C\x93");
  make_archive(game);
  register_epic_manifest(keys, folder.path(), game, false);
  EXPECT_EQ(path_text(found_with_system_sources(folder.path()).value_or(fs::path())), path_text(game));
}

TEST_F(RegistrySearch, AnIncompleteEpicInstallIsNotFound) {
  const fs::path game = root / "Epic Games" / "GTAV";
  make_archive(game);
  register_epic_manifest(keys, folder.path(), game, true);
  EXPECT_EQ(found_with_system_sources(folder.path()), std::nullopt);
}

TEST_F(RegistrySearch, NothingRegisteredFindsNothing) {
  EXPECT_EQ(found_with_system_sources(folder.path()), std::nullopt);
}

}  // namespace
}  // namespace klangbro
