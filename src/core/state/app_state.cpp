/*
 * Builds the shared state and guards its settings record: settings_copy and save_settings take the
 * same lock, so neither sees a half-made change.
 */
#include "core/state/app_state.h"

namespace klangbro {

// The journal is given the member file_system because the parameter has already been moved from,
// and file_system is declared before it.
AppState::AppState(std::string version_text, AppPaths paths, Settings settings, GameSearchSources sources,
                   std::shared_ptr<platform::FileSystem> files)
    : file_system(std::move(files)),
      version(std::move(version_text)),
      data_dir(paths.data_dir),
      settings_path(paths.data_dir / "settings.json"),
      backups_folder(paths.local_data_dir / "backups"),
      journal(*file_system, paths.data_dir / "log.jsonl"),
      search_sources(std::move(sources)),
      settings_(std::move(settings)) {}

Settings AppState::settings_copy() const {
  std::scoped_lock lock(settings_mutex_);
  return settings_;
}

Result<void> AppState::save_settings() {
  std::scoped_lock lock(settings_mutex_);
  return write_settings_file(*file_system, settings_path, settings_);
}

}  // namespace klangbro
