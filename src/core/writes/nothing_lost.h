#pragma once
// Whether putting the original back over an archive would lose anything that cannot be had again: when the
// archive is its original copy with only kept sounds written into it (each in place, with its zero fill), every
// byte the restore takes away is in a kept copy, and a put back writes it again.
#include <filesystem>

#include "core/base/archive_file.h"
#include "core/records/kept_sounds.h"
#include "platform/file_system.h"

namespace klangbro {

// Reads both files whole, piece by piece; false when either cannot be read or their lengths differ.
bool is_original_plus_kept_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                  const ArchiveFile& archive, const std::filesystem::path& original_copy,
                                  const KeptSounds& kept);

}  // namespace klangbro
