#pragma once
// The system's folder picker (IFileOpenDialog, folders only), shown on a thread of its own without an
// owner, so that the window stays usable behind it.
#include <filesystem>
#include <functional>
#include <optional>

namespace klangbro::shell::windows {

// done runs on the window thread with the folder, or nothing when the user cancels or no picker can be shown.
void show_folder_picker(std::optional<std::filesystem::path> start,
                        std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace klangbro::shell::windows
