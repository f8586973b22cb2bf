#pragma once
// Whether an archive is untouched, as its original, changed or missing, decided from its record and its hash,
// and remembered for each version of the archive so that a status rarely hashes.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/archive_file.h"
#include "core/scan/archive_cache.h"
#include "core/records/original_records.h"
#include "platform/file_system.h"

namespace klangbro {

enum class ArchiveState { Untouched, Original, Changed, Missing };
std::string_view archive_state_word(ArchiveState state);

// Hashes the archive only when nothing is known yet about its present version.
// `backups_folder` holds the records of the original copies; `cache` what is known of each archive version.
ArchiveState archive_state(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                           ArchiveCache& cache, const ArchiveFile& archive);
// Remembers, for the archive's present version, the state a write decided against the record (original or
// changed), so that the next state needs no hash; called while the archive lock is held.
void remember_state(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                    const OriginalRecord& record, ArchiveState state);
// Remembers the hash just verified for the archive's present version (after a restore).
void remember_hash(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                   std::string sha256);

}  // namespace klangbro
