#pragma once
// Setting a damaged record file aside (a copy beside it) before the program writes a new one in its place.
#include <filesystem>

#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

// Copies `file` to "<file>.damaged-<stamp>-<NN>" beside it, never over another file; returns the copy's path.
Result<std::filesystem::path> set_aside_damaged_file(platform::FileSystem& files, const std::filesystem::path& file);

}  // namespace klangbro
