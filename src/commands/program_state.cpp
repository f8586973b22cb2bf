#include "commands/program_state.h"

#include <filesystem>
#include <memory>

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

}  // namespace klangbro
