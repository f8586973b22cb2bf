#pragma once
// The system's folder picker, shown without blocking the window.
#include <filesystem>
#include <functional>
#include <optional>

namespace klangbro::shell::gtk {

void show_folder_picker(const std::optional<std::filesystem::path>& start,
                        std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace klangbro::shell::gtk
