// The XDG base folders: configuration (roaming data) and data (local data).
#include <cstdlib>
#include <optional>

#include "platform/system.h"

namespace klangbro::platform {
namespace {

// An unset, empty or relative value is to be ignored, as the XDG base directory rules say.
std::optional<path> absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

SysResult<path> xdg_folder(const char* variable, const path& under_home) {
  if (auto folder = absolute_from_environment(variable)) return *folder;
  if (auto home = absolute_from_environment("HOME")) return *home / under_home;
  return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace

SysResult<path> roaming_app_data_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

SysResult<path> local_app_data_folder() { return xdg_folder("XDG_DATA_HOME", path(".local") / "share"); }

}  // namespace klangbro::platform
