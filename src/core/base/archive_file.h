#pragma once
// One archive as it lies in a game folder: which of the two it is, its path, and the key its records are filed
// under. The record files look an archive up only through this value, so that a record is never found under
// another spelling of the same archive, nor under the same name in another game folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/archive.h"

namespace klangbro {

struct ArchiveFile {
  Archive which = Archive::Resident;
  std::filesystem::path path;

  std::string_view file_name() const { return archive_file_name(which); }
  // The key of its records in originals.json (archive_key of its path).
  std::string record_key() const;
  // The other archive of the same game folder.
  ArchiveFile sibling(Archive other) const {
    return {other, path.parent_path() / std::string(archive_file_name(other))};
  }
  bool operator==(const ArchiveFile&) const = default;
};

// The archive's place in a game folder, whether or not a file lies there: <folder>/x64/audio/sfx/<file name>.
ArchiveFile archive_file_in(const std::filesystem::path& game_folder, Archive which);

// Path text with "/" as "\" and lower-cased: the same archive reached through another spelling of its path
// (Windows ignores case) is filed under one key.
std::string archive_key(const std::filesystem::path& archive);

}  // namespace klangbro
