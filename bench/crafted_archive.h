#pragma once
// Archives of the crafted shapes of tests/support/crafted_awc.h: a hostile header at every 512-byte boundary, or
// clusters of overlapping containers behind an honest one.
#include <cstdint>
#include <filesystem>
#include <string>

namespace klangbro::bench {

// The shape of test::overlapping_tables: a container at every boundary of each cluster.
inline constexpr const char* OVERLAPPING_TABLES = "overlapping_tables";

// Writes `size` bytes (whole blocks) of the shape to `file`, replacing it; false on a write failure.
bool write_crafted_archive(const std::filesystem::path& file, const std::string& shape, std::uint64_t size);

}  // namespace klangbro::bench
