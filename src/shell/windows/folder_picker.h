#pragma once
// The system's folder picker (IFileOpenDialog, folders only), shown on a thread of its own, owned by the
// window and modal for it, so that the window's run loop goes on behind it.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace klangbro::shell::windows {

// Opens in start, else in the user's home folder. done runs on the window thread with the folder, or nothing
// when the user cancels or no picker can be shown.
void show_folder_picker(HWND owner, std::optional<std::filesystem::path> start, std::string title,
                        std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace klangbro::shell::windows
