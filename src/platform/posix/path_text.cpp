// Paths are bytes on POSIX; as text they must be UTF-8.
#include "platform/files.h"
#include "platform/utf8.h"

namespace klangbro::platform {

std::string path_text(const path& p) { return to_valid_utf8(p.native()); }

path path_from_text(std::string_view utf8) { return path(std::string(utf8)); }

}  // namespace klangbro::platform
