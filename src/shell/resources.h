#pragma once
// The page files and window icons built into the executable (generated at build time from page/ and
// config/icons/; linked by the executable only, so that test programs can serve pages of their own).
#include <span>

#include "shell/embedded_file.h"

namespace klangbro::shell {

std::span<const EmbeddedFile> built_in_page_files();
std::span<const EmbeddedFile> built_in_icons();  // PNG images, smallest first

}  // namespace klangbro::shell
