#pragma once
// The folder that "reveal" shows.
#include <filesystem>

namespace klangbro {

// The folder the file manager opens for a path: an existing file's parent folder, else the path itself.
// Relative paths are made absolute, so that the file manager never reads the path as an option of its own.
std::filesystem::path folder_to_reveal(const std::filesystem::path& target);

}  // namespace klangbro
