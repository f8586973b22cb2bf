#pragma once
// What the window commands need from around them: threads, the folder picker, the file manager.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/system.h"

namespace klangbro {

using FolderChosen = std::function<void(std::optional<std::filesystem::path>)>;

struct CommandHost {
  // Runs work on the pool for blocking work.
  std::function<void(std::function<void()>)> run_blocking;
  // Runs a task on the window thread.
  std::function<void(std::function<void()>)> post_to_window;
  // Called on the window thread; shows the folder picker under the title without blocking and reports the
  // folder, or nothing when the user cancels.
  std::function<void(std::optional<std::filesystem::path> start, std::string title, FolderChosen done)> choose_folder;
  // Starts the system file manager on a folder without waiting for it.
  std::function<platform::SysResult<void>(const std::filesystem::path&)> open_file_manager =
      platform::open_file_manager;
};

}  // namespace klangbro
