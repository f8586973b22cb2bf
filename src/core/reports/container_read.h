#pragma once
// Reading one open container's bytes for the site.
#include <cstdint>
#include <string>

#include "core/base/archive.h"
#include "core/base/errors.h"

namespace klangbro {

class AppState;

// NO_GAME, ARCHIVE_MISSING, IO or NO_SUCH_CONTAINER; else exactly the container's length in bytes.
Result<std::string> read_container(AppState& app, Archive archive, std::uint64_t index);

}  // namespace klangbro
