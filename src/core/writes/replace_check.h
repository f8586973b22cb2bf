#pragma once
// The checks a replacement passes before anything is written, made against a fresh scan of the archive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/base/errors.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"

namespace klangbro {

struct Slot {
  OpenContainer container;
  std::vector<OpenContainer> all;  // every open container found, for naming
};

// How much of the archive a check scans: all of it when the containers are to be named, or only up to the
// container asked for, which is all that its index, offset and length depend on.
enum class ScanReach { Whole, UpToIndex };

// An AWC container whose tables match its length, an index that names an open container, and no more bytes
// than the old container holds: NOT_AWC, IO, NO_SUCH_CONTAINER or TOO_LONG otherwise.
Result<Slot> checked_slot(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                          std::span<const std::byte> replacement, ScanReach reach);

}  // namespace klangbro
