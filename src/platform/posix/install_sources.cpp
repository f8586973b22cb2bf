// Where Steam and the launchers live on Linux. There is no registry, and the game has no default folder of its own.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/install_sources.h"

namespace klangbro::platform {
namespace {

bool is_folder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An environment variable's value when it is set and not empty.
std::optional<std::filesystem::path> variable(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::filesystem::path(text);
}

// The XDG base directories count only when absolute; a relative one is ignored as the XDG base-directory rules say.
std::filesystem::path base_directory(const char* name, std::filesystem::path fallback) {
  auto folder = variable(name);
  return folder && folder->is_absolute() ? *folder : fallback;
}

}  // namespace

std::optional<std::string> read_registry_string(RegistryHive, std::string_view, std::string_view) {
  return std::nullopt;
}

std::optional<std::string> read_registry_string_32(RegistryHive, std::string_view, std::string_view) {
  return std::nullopt;
}

std::vector<std::filesystem::path> platform_steam_roots() {
  const char* home_text = std::getenv("HOME");
  if (home_text == nullptr || *home_text == '\0') return {};
  const std::filesystem::path home(home_text);
  const std::filesystem::path known[] = {
      home / ".steam" / "steam",
      home / ".local" / "share" / "Steam",
      home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
  };
  std::vector<std::filesystem::path> roots;
  for (const auto& root : known)
    if (is_folder(root)) roots.push_back(root);
  return roots;
}

std::vector<std::filesystem::path> default_game_folders() { return {}; }

std::optional<std::filesystem::path> epic_manifests_folder() { return std::nullopt; }

std::optional<UserFolders> user_folders() {
  const auto home = variable("HOME");
  if (!home) return std::nullopt;
  return UserFolders{*home, base_directory("XDG_CONFIG_HOME", *home / ".config"),
                     base_directory("XDG_DATA_HOME", *home / ".local" / "share"), variable("WINEPREFIX")};
}

}  // namespace klangbro::platform
