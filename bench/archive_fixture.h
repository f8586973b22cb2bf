#pragma once
// Synthetic archives for the benchmarks: open AWC containers at 512-byte boundaries among filler that stands for
// encrypted or compressed entries, written piece by piece so that a gigabyte never sits in memory.
#include <cstdint>
#include <filesystem>
#include <string>

namespace klangbro::bench {

struct ArchiveFixtureOptions {
  std::uint64_t size = 0;
  bool noise_filler = true;  // random bytes like encrypted entries; false: zeros
  std::uint64_t seed = 1;
};

struct ArchiveFixtureSummary {
  std::uint64_t containers = 0;        // open containers written
  std::uint64_t container_bytes = 0;   // their bytes
  std::uint64_t false_candidates = 0;  // boundaries that start with the magic but hold no valid container
};

// Writes the archive to `file`, replacing it; an error text on failure.
bool write_archive_fixture(const std::filesystem::path& file, const ArchiveFixtureOptions& options,
                           ArchiveFixtureSummary& summary, std::string& error);

// "1073741824", "512K", "64M", "1G" (powers of 1024); 0 when the text is not a size.
std::uint64_t parse_size(const std::string& text);

}  // namespace klangbro::bench
