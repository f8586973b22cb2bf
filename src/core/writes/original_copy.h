#pragma once
// The original copy beside each archive: taken before the program's first write into it, kept as a dated
// backup when a game update makes it belong to an older archive.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/base/errors.h"
#include "core/records/original_records.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::string_view ORIGINAL_SUFFIX = ".klangbro-original";

std::filesystem::path original_copy_path(const std::filesystem::path& archive);

struct TakenOriginal {
  OriginalRecord record;
  bool adopted = false;  // an unrecorded copy already lay beside the archive and was recorded as it is
};
// Copies the archive beside itself (through a temporary name) and records it with the records that were read;
// an existing unrecorded copy is never overwritten: it is hashed and recorded when it is as long as the
// archive, and otherwise the take fails and leaves it alone. Records that could not be read are never dropped
// in silence: the damaged file is set aside, the records that could be read are written back, and the take
// fails naming the copy, so that nothing is written into the archive on records the player has not seen.
Result<TakenOriginal> take_original(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                    const ArchiveFile& archive, RecordsFile records);

// Writes never change an archive's length, so an archive whose length differs from its original's was
// replaced from outside the program (a game update). A same-length replacement cannot be told this way.
bool replaced_from_outside(const OriginalRecord& record, std::uint64_t archive_length);
// Keeps the original copy beside the archive as a dated backup and then removes it, so that a new original
// can be taken; returns the backup's path. For an original that no longer belongs to the archive.
Result<std::filesystem::path> retire_original_copy(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder,
                                                   const std::filesystem::path& archive);

}  // namespace klangbro
