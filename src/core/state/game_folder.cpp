// The game-folder test, the search with the user's choice first, and the archives' paths.
#include "core/state/game_folder.h"

#include <array>
#include <string_view>

#include "core/state/app_state.h"
#include "platform/ascii_case.h"
#include "platform/files.h"

namespace klangbro {

// One archive is enough, so a folder lacking another still qualifies; archive_file checks the
// particular one it is asked for.
bool is_game_folder(platform::FileSystem& files, const std::filesystem::path& folder) {
  for (Archive archive : ALL_ARCHIVES)
    if (files.is_regular_file(archive_file_in(folder, archive).path)) return true;
  return false;
}

namespace {

std::optional<std::filesystem::path> folder_of(const std::optional<FoundGame>& found) {
  if (!found) return std::nullopt;
  return found->folder;
}

}  // namespace

std::optional<FoundGame> find_game(AppState& app) {
  // The lock is held only to copy the choice (inside settings_copy); probing runs unlocked.
  const std::optional<std::string> chosen = app.settings_copy().game_folder;
  // A saved folder that no longer passes the test is passed over for this call, but the setting
  // itself stays as it is.
  if (chosen) {
    std::filesystem::path folder = platform::path_from_text(*chosen);
    if (is_game_folder(app.files(), folder)) return FoundGame{std::move(folder), FoundThrough::Chosen};
  }
  return search_game(app);
}

std::optional<std::filesystem::path> find_game_folder(AppState& app) { return folder_of(find_game(app)); }

std::optional<FoundGame> search_game(AppState& app) {
  // The first candidate that passes wins, so the order of the list is the order of preference.
  for (auto& candidate : game_folder_candidates(app.files(), app.search_sources))
    if (is_game_folder(app.files(), candidate.folder)) return FoundGame{std::move(candidate.folder), candidate.through};
  return std::nullopt;
}

std::optional<std::filesystem::path> search_game_folder(AppState& app) { return folder_of(search_game(app)); }

namespace {

// A common mistake is to choose the folder of the archives, or one on the way to it: the game folder above
// x64, x64/audio or x64/audio/sfx, when it is one.
std::optional<std::filesystem::path> game_folder_above(platform::FileSystem& files, std::filesystem::path chosen) {
  static constexpr std::array<std::string_view, 3> INNER = {"x64", "audio", "sfx"};
  if (!chosen.has_filename()) chosen = chosen.parent_path();  // a path given with a trailing separator
  for (std::size_t depth = 1; depth <= INNER.size(); ++depth) {
    std::filesystem::path above = chosen;
    bool inside = true;
    for (std::size_t i = depth; i-- > 0 && inside;) {
      inside = platform::fold_ascii_case(std::string_view(platform::path_text(above.filename()))) == INNER[i];
      above = above.parent_path();
    }
    if (inside && !above.empty() && is_game_folder(files, above)) return above;
  }
  return std::nullopt;
}

}  // namespace

Result<void> set_game_folder(AppState& app, std::optional<std::filesystem::path> folder) {
  if (folder && !is_game_folder(app.files(), *folder)) {
    return fail(errors::not_game_folder(*folder, game_folder_above(app.files(), *folder)));
  }
  std::optional<std::string> stored;
  if (folder) stored = platform::path_text(*folder);
  app.change_settings([&](Settings& settings) { settings.game_folder = std::move(stored); });
  return app.save_settings();
}

Result<ArchiveFile> archive_file(AppState& app, Archive archive) {
  const auto game_folder = find_game_folder(app);
  if (!game_folder) return fail(errors::no_game());
  ArchiveFile file = archive_file_in(*game_folder, archive);
  if (!app.files().is_regular_file(file.path)) return fail(errors::archive_missing(file.path));
  return file;
}

}  // namespace klangbro
