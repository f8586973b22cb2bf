#pragma once
// The scan as it was first written: the plain header reader at every boundary, each reading its tables whole.
// Its cost grows with the tables' size at every boundary, so the fuzz targets compare against it on small inputs.
#include <cstddef>
#include <span>
#include <vector>

#include "core/awc/awc.h"
#include "core/scan/scan.h"

namespace klangbro::fuzz {

// Inputs up to this size are also scanned the plain way.
inline constexpr std::size_t REFERENCE_SCAN_LIMIT = 64 * 1024;

struct ReferenceContainer {
  std::uint64_t offset = 0;
  AwcHeader header;
};

inline std::vector<ReferenceContainer> reference_scan(std::span<const std::byte> archive) {
  std::vector<ReferenceContainer> found;
  for (std::uint64_t offset = 0; offset + 16 <= archive.size(); offset += SCAN_STEP) {
    if (auto header = parse_awc_header(archive.subspan(offset))) found.push_back({offset, std::move(*header)});
  }
  return found;
}

}  // namespace klangbro::fuzz
