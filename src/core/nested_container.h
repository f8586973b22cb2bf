#pragma once
// A replacement must not plant a second container inside the one it replaces: the scan tries every 512-byte
// boundary, so a valid header there would be listed as a container of its own, and a later write into it
// would reach past the end of the old container.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/awc.h"
#include "core/errors.h"
#include "platform/file_system.h"

namespace klangbro {

// The old container's place in the archive and what follows it there.
struct OldContainerRange {
  std::uint64_t offset = 0;          // a multiple of the scan step
  std::uint64_t length = 0;          // the bytes the write covers (replacement, then zeros)
  std::uint64_t archive_length = 0;  // the archive's whole length
  // Reads the archive's bytes at absolute positions at or after offset + length.
  AwcByteReader read_after;
};

// NOT_AWC when, once the replacement and its zero fill stand in the old container's place, a container header
// would be found at a scan boundary strictly inside that range.
Result<void> refuse_nested_container(std::span<const std::byte> replacement, const OldContainerRange& range);

// The same against the archive file itself.
Result<void> refuse_nested_container(platform::FileSystem& files, const std::filesystem::path& archive,
                                     std::uint64_t offset, std::uint64_t length, std::uint64_t archive_length,
                                     std::span<const std::byte> replacement);

}  // namespace klangbro
