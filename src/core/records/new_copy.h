#pragma once
// Whole copies that are never seen half made under their final name.
#include <expected>
#include <filesystem>

#include "core/records/atomic_file.h"
#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

struct NewCopyFailure {
  CoreError error;
  bool name_taken = false;  // the destination or its temporary name already existed
  bool no_room = false;     // the disk was full
};

// Copies `source` to `destination`, which must not exist yet: into its temporary name (created exclusively),
// flushed to disk, its size checked against the source's, then moved to `destination` without replacing
// anything, and the folder flushed. On failure nothing is left under either name.
std::expected<void, NewCopyFailure> copy_to_new_name(platform::FileSystem& files, const std::filesystem::path& source,
                                                     const std::filesystem::path& destination);

}  // namespace klangbro
