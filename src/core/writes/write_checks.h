#pragma once
// The checks a replacement passes before the archive is written: the first against the archive's scan as
// indexed, the last right before writing against the bytes on the disk.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "core/scan/archive_cache.h"
#include "core/base/errors.h"
#include "core/scan/scan.h"
#include "core/writes/replace_check.h"
#include "platform/file_system.h"

namespace klangbro {

struct CheckedSlot {
  OpenContainer container;
  std::shared_ptr<const ArchiveScan> scan;  // every open container, for naming
  std::optional<ArchiveVersion> version;    // the version scanned; nothing when it changed during the scan
  std::uint64_t room = 0;                   // the bytes the write covers, replacement and zero fill
};

// NOT_AWC unless the replacement is a container whose tables end at its length; IO when the archive cannot be
// scanned; NO_SUCH_CONTAINER for an index beyond its open containers; TOO_LONG when the slot's room
// (replace_check.h) is shorter.
Result<CheckedSlot> first_check(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                                std::uint64_t index, std::span<const std::byte> replacement,
                                const RoomOf& room_of = {});

struct ConfirmedSlot {
  OpenContainer container;
  bool as_indexed = false;  // the archive was still the version the first check saw
  std::uint64_t room = 0;
};

// Right before writing: when the archive still has the size and time the first check saw and the container's
// own header, read fresh from the disk, still declares the container found then, the slot stands. Otherwise
// the archive changed from outside meanwhile, and every check runs again on a fresh scan.
Result<ConfirmedSlot> last_check(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                                 std::span<const std::byte> replacement, const CheckedSlot& first,
                                 const RoomOf& room_of = {});

}  // namespace klangbro
