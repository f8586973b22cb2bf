#pragma once
// Files that must never be seen half-written (settings.json, originals.json): the new text goes to a
// temporary name, reaches the disk, and then replaces the old file in one move.
#include <filesystem>
#include <string_view>

#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

// Every file the program makes before it is complete carries this suffix until it is moved to its name.
inline constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

// The name a file is made under before it is complete: the destination with TEMPORARY_SUFFIX added.
std::filesystem::path temporary_name(const std::filesystem::path& destination);

// Writes `bytes` to the temporary name, flushed, then moves it over `file`. `what` names the content in a
// failure, after "the" ("settings"). The folder must exist. On failure the old file is as it was.
Result<void> write_file_atomically(platform::FileSystem& files, const std::filesystem::path& file,
                                   std::string_view bytes, std::string_view what);

}  // namespace klangbro
