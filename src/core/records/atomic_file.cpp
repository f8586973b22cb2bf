/*
 * Replaces a file in two steps, a full write under a temporary name and then a move, and returns
 * before the move if the write fails.
 */
#include "core/records/atomic_file.h"

#include <string>

namespace klangbro {

std::filesystem::path temporary_name(const std::filesystem::path& destination) {
  std::filesystem::path temp = destination;
  // Appending keeps the name in the same folder and its extension intact: settings.json becomes
  // settings.json.tmp.
  temp += TEMPORARY_SUFFIX;
  return temp;
}

Result<void> write_file_atomically(platform::FileSystem& files, const std::filesystem::path& file,
                                   std::string_view bytes, std::string_view what) {
  const std::filesystem::path temp = temporary_name(file);
  if (auto written = files.write_whole_file(temp, bytes, true); !written) {
    return fail(errors::io_at("writing the " + std::string(what) + " to", temp, written.error()));
  }
  if (auto moved = files.move_replace(temp, file); !moved) {
    return fail(errors::io_at("putting the new " + std::string(what) + " in place of", file, moved.error()));
  }
  return {};
}

}  // namespace klangbro
