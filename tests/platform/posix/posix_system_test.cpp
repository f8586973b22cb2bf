// The Linux side of the system interfaces: XDG folders, Steam's home folders, and xdg-open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/install_sources.h"
#include "platform/posix/environment_guard.h"
#include "platform/scratch_folder.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

namespace fs = std::filesystem;

struct KnownFolderCase {
  std::optional<std::string> home, config, data;
  std::optional<std::string> roaming, local;  // nothing: the lookup fails
};

std::optional<std::string> found(const SysResult<fs::path>& folder) {
  return folder ? std::optional<std::string>(folder->string()) : std::nullopt;
}

TEST(KnownFolders, FollowTheXdgRules) {
  const KnownFolderCase cases[] = {
      {"/home/p", std::nullopt, std::nullopt, "/home/p/.config", "/home/p/.local/share"},
      {"/home/p", "/cfg", "/dat", "/cfg", "/dat"},
      {"/home/p", "", "", "/home/p/.config", "/home/p/.local/share"},
      {"/home/p", "relative/cfg", "relative/dat", "/home/p/.config", "/home/p/.local/share"},
      {std::nullopt, "/cfg", "/dat", "/cfg", "/dat"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, "/dat", std::nullopt, "/dat"},
  };
  for (const auto& c : cases) {
    test::EnvironmentGuard environment;
    environment.set("HOME", c.home);
    environment.set("XDG_CONFIG_HOME", c.config);
    environment.set("XDG_DATA_HOME", c.data);
    EXPECT_EQ(found(roaming_app_data_folder()), c.roaming);
    EXPECT_EQ(found(local_app_data_folder()), c.local);
  }
}

TEST(InstallSources, SteamRootsAreTheExistingHomeFoldersInOrder) {
  test::ScratchFolder home;
  test::EnvironmentGuard environment;
  environment.set("HOME", home.path().string());
  EXPECT_TRUE(platform_steam_roots().empty());

  const auto flatpak = home / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  const auto native = home / ".steam/steam";
  fs::create_directories(flatpak);
  fs::create_directories(native);
  test::put_file(home / ".local", "a file, not a folder");
  EXPECT_EQ(platform_steam_roots(), (std::vector<fs::path>{native, flatpak}));
}

TEST(InstallSources, LinuxHasNoRegistryAndNoDefaultFolders) {
  EXPECT_FALSE(read_registry_string(RegistryHive::LocalMachine, "SOFTWARE\\Valve\\Steam", "InstallPath"));
  EXPECT_TRUE(default_game_folders().empty());
}

// A stand-in for xdg-open that records the arguments it was given, one per line.
void install_recording_opener(const fs::path& bin, const fs::path& record) {
  fs::create_directories(bin);
  test::put_file(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() +
                                       ".part'\n/bin/mv '" + record.string() + ".part' '" + record.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
}

std::string wait_for_file(const fs::path& file) {
  for (int i = 0; i < 1000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return test::file_bytes(file);
}

TEST(OpenFileManager, PassesThePathAsItsOneArgumentWithoutAShell) {
  test::ScratchFolder folder;
  install_recording_opener(folder / "bin", folder / "args");
  test::EnvironmentGuard environment;
  environment.set("PATH", (folder / "bin").string());
  const fs::path shown = folder / "Grand Theft Auto V; echo $HOME 'x'";
  ASSERT_TRUE(open_file_manager(shown).has_value());
  EXPECT_EQ(wait_for_file(folder / "args"), shown.string() + "\n");
}

TEST(OpenFileManager, MakesARelativePathAbsoluteSoItCannotPassForAnOption) {
  test::ScratchFolder folder;
  install_recording_opener(folder / "bin", folder / "args");
  test::EnvironmentGuard environment;
  environment.set("PATH", (folder / "bin").string());
  ASSERT_TRUE(open_file_manager("--help").has_value());
  EXPECT_EQ(wait_for_file(folder / "args"), (fs::current_path() / "--help").string() + "\n");
}

TEST(OpenFileManager, FailsWhenTheOpenerIsMissing) {
  test::ScratchFolder folder;
  test::EnvironmentGuard environment;
  environment.set("PATH", folder.path().string());
  EXPECT_FALSE(open_file_manager(folder.path()).has_value());
}

// A desktop without a file manager: xdg-open ends at once with a failure, which the player must hear of. One
// that hands the folder on ends with 0, and one still running after the wait has started a program of its own.
TEST(OpenFileManager, ReportsAnOpenerThatEndsWithAFailureAndTrustsOneThatEndsWellOrRunsOn) {
  struct Case {
    std::string script;
    bool shown;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exit 3", false, "no program to show folders was found on this desktop (xdg-open ended with 3)"},
      {"exit 4", false, "(xdg-open ended with 4)"},
      {"exit 0", true, ""},
      {"exec sleep 4", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    test::ScratchFolder folder;
    fs::create_directories(folder / "bin");
    test::put_file(folder / "bin" / "xdg-open", "#!/bin/sh\n" + c.script + "\n");
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    test::EnvironmentGuard environment;
    environment.set("PATH", (folder / "bin").string() + ":/bin:/usr/bin");
    const auto opened = open_file_manager(folder.path());
    EXPECT_EQ(opened.has_value(), c.shown);
    if (!opened) {
      EXPECT_NE(opened.error().message().find(c.message), std::string::npos) << opened.error().message();
    }
  }
}

TEST(OpenInBrowser, PassesAnHttpsAddressAsItsOneArgumentAndRefusesOtherSchemes) {
  test::ScratchFolder folder;
  install_recording_opener(folder / "bin", folder / "args");
  test::EnvironmentGuard environment;
  environment.set("PATH", (folder / "bin").string());
  for (const char* refused : {"--help", "file:///etc/passwd", "javascript:alert(1)", "http://klangbro.se/"})
    EXPECT_FALSE(open_in_browser(refused).has_value()) << refused;
  ASSERT_TRUE(open_in_browser("https://klangbro.se/sv/sounds/program?a=1&b=$HOME").has_value());
  EXPECT_EQ(wait_for_file(folder / "args"), "https://klangbro.se/sv/sounds/program?a=1&b=$HOME\n");
}

}  // namespace
}  // namespace klangbro::platform
