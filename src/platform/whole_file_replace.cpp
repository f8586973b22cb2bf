// Replacing a whole file in one step, for the files the program rewrites (settings, records of originals).
#include "platform/files.h"

namespace klangbro::platform {

SysResult<void> replace_whole_file(const path& file, std::string_view bytes) {
  path temporary = file;
  temporary += ".tmp";
  if (auto written = write_whole_file(temporary, bytes, true); !written) return written;
  return move_replace(temporary, file);
}

}  // namespace klangbro::platform
