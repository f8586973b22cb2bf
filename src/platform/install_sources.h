#pragma once
// Where the system says games and Steam are installed: registry values, Steam roots, default folders.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klangbro::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

// A string value of the registry (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ joined by line feeds), trailing NULs
// removed; nothing when the key or value cannot be read. Linux has no registry and always finds nothing.
std::optional<std::string> read_registry_string(RegistryHive hive, std::string_view key, std::string_view value);

// Steam installation folders the platform knows of beyond the registry, in search order, existing ones only.
// Linux: ~/.steam/steam, ~/.local/share/Steam, ~/.var/app/com.valvesoftware.Steam/.local/share/Steam.
std::vector<std::filesystem::path> platform_steam_roots();

// Default game install folders to try last (the Windows list on Windows; none on Linux).
std::vector<std::filesystem::path> default_game_folders();

}  // namespace klangbro::platform
