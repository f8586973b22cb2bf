/*
 * Builds an archive's path inside a game folder and turns archive paths into the keys of their
 * records.
 */
#include "core/base/archive_file.h"

#include <algorithm>

#include "core/base/unicode_text.h"
#include "platform/files.h"

namespace klangbro {

std::string ArchiveFile::record_key() const { return archive_key(path); }

ArchiveFile archive_file_in(const std::filesystem::path& game_folder, Archive which) {
  return ArchiveFile{which, game_folder / "x64" / "audio" / "sfx" / std::string(archive_file_name(which))};
}

std::string archive_key(const std::filesystem::path& archive) {
  std::string text = platform::path_text(archive);
  // For example, "C:/Game\RESIDENT.rpf" becomes "c:\game\resident.rpf" after both steps.
  std::ranges::replace(text, '/', '\\');
  return lower_case_utf8(text);
}

}  // namespace klangbro
