#pragma once
// Where the system says games and Steam are installed: registry values, Steam roots, default folders.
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

// Default game install folders to try last, in search order (the usual install folders on Windows; none on Linux).
std::vector<std::filesystem::path> default_game_folders();

}  // namespace klangbro::platform
