#include "crafted_archive.h"

#include <fstream>
#include <vector>

#include "support/crafted_awc.h"

namespace klangbro::bench {

namespace {

// The honest container and as many clusters as fit, then zeros: overlapping_tables(size) written in pieces.
bool write_overlapping_tables(std::ofstream& out, std::uint64_t size) {
  const auto head = test::overlapping_tables(0);
  const auto cluster = test::overlapping_cluster();
  const auto write = [&out](const std::vector<std::byte>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(head);
  std::uint64_t written = head.size();
  for (; written + cluster.size() <= size; written += cluster.size()) write(cluster);
  if (written < size / 512 * 512) write(std::vector<std::byte>(size / 512 * 512 - written));
  return static_cast<bool>(out);
}

}  // namespace

bool write_crafted_archive(const std::filesystem::path& file, const std::string& shape, std::uint64_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (shape == OVERLAPPING_TABLES) return write_overlapping_tables(out, size);
  std::vector<std::byte> piece;
  const std::uint64_t blocks = size / 512;
  const auto bytes = test::crafted_block(shape);
  for (std::uint64_t block = 0; block < blocks; ++block) {
    piece.insert(piece.end(), bytes.begin(), bytes.end());
    if (piece.size() >= (1u << 20) || block + 1 == blocks) {
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
      piece.clear();
    }
  }
  return static_cast<bool>(out);
}

}  // namespace klangbro::bench
