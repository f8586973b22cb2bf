#pragma once
// Pieces shared by the in-memory and the streaming scan, and the streaming scan with a chosen block size
// (tests use tiny blocks to put containers across block borders).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/awc/awc.h"
#include "core/awc/boundary_parse.h"
#include "core/base/errors.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"

namespace klangbro::scan_detail {

// Four bytes at the position start like an AWC container: the cheap test tried at every boundary.
bool starts_with_magic(const std::byte* bytes);

// The container found at `offset`, its stream ids not read yet.
OpenContainer open_container(std::uint64_t offset, const BoundaryContainer& found);
// Reads the stream ids of every container once, through `read` (absolute positions of the archive); false when a
// read fails.
bool read_stream_ids(std::vector<OpenContainer>& containers, const AwcByteReader& read);

// Sets indexes and capacities once every container of an archive of `archive_length` bytes is known.
void finish_containers(std::vector<OpenContainer>& containers, std::uint64_t archive_length);

// `block_bytes` is rounded up to a multiple of 512; the scan stops once `wanted` containers are found.
Result<ArchiveScan> scan_file_in_blocks(platform::FileSystem& files, const std::filesystem::path& archive,
                                        std::uint64_t block_bytes, std::uint64_t wanted = UINT64_MAX);

}  // namespace klangbro::scan_detail
