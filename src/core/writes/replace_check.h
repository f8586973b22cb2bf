#pragma once
// The checks a replacement passes before anything is written, made against a fresh scan of the archive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "core/base/errors.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"

namespace klangbro {

// The most bytes a write into the container may cover: its own length, or more where the program knows the
// slot to be longer (the game's container it first wrote over, still zero-filled after a shorter sound). The
// write zero-fills up to it. None given: the container's own length.
using RoomOf = std::function<std::uint64_t(const OpenContainer&)>;
std::uint64_t room_of_slot(const RoomOf& room_of, const OpenContainer& container);

struct Slot {
  OpenContainer container;
  std::vector<OpenContainer> all;  // every open container found, for naming
  std::uint64_t room = 0;          // the bytes the write covers, replacement and zero fill
};

// How much of the archive a check scans: all of it when the containers are to be named, or only up to the
// container asked for, which is all that its index, offset and length depend on.
enum class ScanReach { Whole, UpToIndex };

// An AWC container whose tables match its length, an index that names an open container, and no more bytes
// than the slot's room: NOT_AWC, IO, NO_SUCH_CONTAINER or TOO_LONG otherwise.
Result<Slot> checked_slot(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                          std::span<const std::byte> replacement, ScanReach reach, const RoomOf& room_of = {});

}  // namespace klangbro
