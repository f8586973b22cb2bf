#pragma once
// Where the system says games and Steam are installed: registry values, Steam roots, default folders, and the
// folders of a Linux home where the launchers keep their files.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klangbro::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

// A string value of the registry as UTF-8 (REG_SZ, REG_EXPAND_SZ unexpanded, REG_MULTI_SZ joined by line feeds),
// trailing NULs removed, unpaired surrogates replaced by U+FFFD; nothing when the key or value cannot be read or
// is not a string. A system without a registry finds nothing.
std::optional<std::string> read_registry_string(RegistryHive hive, std::string_view key, std::string_view value);
// The same in the registry's 32-bit view (KEY_WOW64_32KEY: the machine's SOFTWARE is read under WOW6432Node), where
// 32-bit installers such as Edge's updater write.
std::optional<std::string> read_registry_string_32(RegistryHive hive, std::string_view key, std::string_view value);

// Steam installation folders the system knows of beyond the registry, in search order, existing ones only
// (on Linux the folders Steam uses in the home folder; none on Windows, where the registry names Steam).
std::vector<std::filesystem::path> platform_steam_roots();

// The usual install folders on Windows, in search order, as text: they are also looked for inside Wine prefixes.
inline constexpr std::array<std::string_view, 6> WINDOWS_GAME_FOLDERS{
    "C:\\Program Files\\Epic Games\\GTAV",
    "C:\\Program Files\\Epic Games\\GTAV Enhanced",
    "C:\\Program Files\\Rockstar Games\\Grand Theft Auto V",
    "C:\\Program Files\\Rockstar Games\\GTAV Enhanced",
    "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Grand Theft Auto V",
    "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Grand Theft Auto V Enhanced",
};
// Where the Epic Games Launcher keeps its manifests when the registry does not say.
inline constexpr std::string_view WINDOWS_EPIC_MANIFESTS = "C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests";

// Default game install folders to try after the registry and Steam, in search order (WINDOWS_GAME_FOLDERS on
// Windows; none on Linux).
std::vector<std::filesystem::path> default_game_folders();
// WINDOWS_EPIC_MANIFESTS on Windows; nothing on Linux.
std::optional<std::filesystem::path> epic_manifests_folder();

// The folders of a Linux user's home where the launchers keep their files.
struct UserFolders {
  std::filesystem::path home;
  std::filesystem::path config;                      // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path data;                        // $XDG_DATA_HOME, else ~/.local/share
  std::optional<std::filesystem::path> wine_prefix;  // $WINEPREFIX
};
// Linux: from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME (taken only when absolute) and WINEPREFIX; nothing without
// HOME. Nothing on Windows, whose launchers the registry names.
std::optional<UserFolders> user_folders();

}  // namespace klangbro::platform
