#pragma once
// The system's folder picker, modal for the window but without blocking the run loop.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace klangbro::shell::gtk {

// Opens in start, else in the user's home folder.
void show_folder_picker(GtkWindow* owner, const std::optional<std::filesystem::path>& start, const std::string& title,
                        std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace klangbro::shell::gtk
