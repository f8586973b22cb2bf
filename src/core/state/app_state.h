#pragma once
// The process-wide state shared by the window commands and the bridge.
// Lock order: archive_lock, then at most one of settings_mutex, the journal's and the hash cache's locks.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/scan/archive_cache.h"
#include "core/records/journal.h"
#include "core/state/game_search.h"
#include "core/state/settings.h"
#include "klangbro_version.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::string_view APP_VERSION = KLANGBRO_VERSION;
inline constexpr std::string_view APP_IDENTIFIER = "com.klangbro.companion";
inline constexpr std::string_view NAME_SV = "Klangbro för datorn";
inline constexpr std::string_view NAME_EN = "Klangbro for your computer";

struct AppPaths {
  std::filesystem::path data_dir;        // roaming data directory joined with the identifier
  std::filesystem::path local_data_dir;  // local data directory joined with the identifier
};

class AppState {
 public:
  // Every file call of the core goes through `files`: the system's, or a test's double.
  AppState(std::string version, AppPaths paths, Settings settings, GameSearchSources sources,
           std::shared_ptr<platform::FileSystem> files);

  const std::shared_ptr<platform::FileSystem> file_system;
  platform::FileSystem& files() const { return *file_system; }
  const std::string version;
  const std::filesystem::path data_dir;
  const std::filesystem::path settings_path;   // data_dir / "settings.json"
  const std::filesystem::path backups_folder;  // local_data_dir / "backups": dated backups, originals.json
  ArchiveCache archives;                       // what is known of each archive version (hashes, scans)
  Journal journal;                             // data_dir / "log.jsonl"
  const GameSearchSources search_sources;

  // Copies the record under the settings lock.
  Settings settings_copy() const;
  // Changes the record under the settings lock (do not call save_settings from inside).
  template <class Change>
  void change_settings(Change&& change) {
    std::scoped_lock lock(settings_mutex_);
    change(settings_);
  }
  // Writes the current record to settings.json, holding the settings lock while it writes.
  Result<void> save_settings();

  // Held for a whole replacement or restore.
  std::mutex archive_lock;

 private:
  mutable std::mutex settings_mutex_;
  Settings settings_;
};

}  // namespace klangbro
