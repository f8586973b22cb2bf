#pragma once
// Finding the game folder, the user's choice of folder and the archives' paths.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/archive.h"
#include "core/base/archive_file.h"
#include "core/base/errors.h"
#include "core/state/game_search.h"
#include "platform/file_system.h"

namespace klangbro {

class AppState;

struct FoundGame {
  std::filesystem::path folder;
  FoundThrough through;
};

// The user's choice when it is a game folder, else the search's find.
std::optional<FoundGame> find_game(AppState& app);
std::optional<std::filesystem::path> find_game_folder(AppState& app);
// The search alone, as if nothing were chosen.
std::optional<FoundGame> search_game(AppState& app);
std::optional<std::filesystem::path> search_game_folder(AppState& app);
Result<void> set_game_folder(AppState& app, std::optional<std::filesystem::path> folder);
// The archive in the game folder in use: NO_GAME or ARCHIVE_MISSING when it cannot be had.
Result<ArchiveFile> archive_file(AppState& app, Archive archive);

}  // namespace klangbro
