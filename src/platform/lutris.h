#pragma once
// What Lutris knows of the Wine games it installed: read from its database and the games' configurations,
// never starting Lutris and never locking it out of its own files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace klangbro::platform {

struct LutrisGame {
  std::string name;
  std::string slug;
  std::optional<std::string> prefix;     // game: prefix: of its configuration, as written there
  std::optional<std::string> directory;  // the folder Lutris installed it into
};

// The installed games of the runner "wine" in the database (pga.db), each with the prefix named by its
// configuration games/<configpath>.yml in the first of config_folders that holds one. A database or
// configuration that is missing, unreadable or not in the expected form adds nothing. Nothing on Windows.
std::vector<LutrisGame> lutris_wine_games(const std::filesystem::path& database,
                                          const std::vector<std::filesystem::path>& config_folders);

}  // namespace klangbro::platform
