#include "commands/program_state.h"

#include <filesystem>
#include <memory>

#include "core/base/archive.h"
#include "core/state/archive_state.h"
#include "core/state/game_folder.h"
#include "core/state/settings.h"
#include "platform/file_system.h"
#include "platform/patient_files.h"
#include "platform/system.h"

namespace klangbro {
namespace {

std::expected<std::filesystem::path, std::string> known_folder(platform::SysResult<std::filesystem::path> folder,
                                                               std::string_view which) {
  if (!folder) return std::unexpected("the " + std::string(which) + " folder is unknown: " + folder.error().message());
  return *folder / APP_IDENTIFIER;
}

}  // namespace

std::expected<AppPaths, std::string> resolve_program_folders() {
  const auto data_dir = known_folder(platform::roaming_app_data_folder(), "roaming application-data");
  if (!data_dir) return std::unexpected(data_dir.error());
  const auto local_data_dir = known_folder(platform::local_app_data_folder(), "local application-data");
  if (!local_data_dir) return std::unexpected(local_data_dir.error());
  return AppPaths{*data_dir, *local_data_dir};
}

SharedState build_program_state(const AppPaths& folders) {
  auto files = platform::program_file_system();
  Settings settings = load_settings(*files, folders.data_dir / "settings.json");
  auto app = std::make_shared<AppState>(std::string(APP_VERSION), folders, std::move(settings), system_search_sources(),
                                        files);
  auto bridge = std::make_shared<BridgeState>(app);
  return SharedState{app, bridge};
}

void learn_archive_states(std::shared_ptr<AppState> app,
                          const std::function<void(std::function<void()>)>& run_blocking) {
  run_blocking([app = std::move(app), run_blocking] {
    const auto folder = find_game_folder(*app);
    if (!folder) return;
    // Each archive on a thread of its own: the larger one's hash then bounds the wait, not their sum.
    for (const Archive archive : ALL_ARCHIVES) {
      run_blocking([app, archive_in_folder = archive_file_in(*folder, archive)] {
        archive_state(app->files(), app->backups_folder, app->archives, archive_in_folder);
      });
    }
  });
}

}  // namespace klangbro
