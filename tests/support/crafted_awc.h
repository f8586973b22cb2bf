#pragma once
// Bytes crafted against a header reader that reads whole tables at every boundary: a hostile header at every
// 512-byte boundary whose tables run over many later blocks and are rejected only at their end. None of them is
// a container in a file under 512 MB. The same shapes seed the scan's fuzz targets (fuzz/make_seeds.py) and make
// the benchmarks' crafted archives.
//
// A header read as part of a later candidate's stream table always announces two chunks (through its 'T' at 0
// modulo 4, or its 'D' at 2 modulo 4), so tables that announce none cannot stand at every boundary; the crafted
// tables announce a few per block, and each candidate is rejected only after reading its whole stream table:
// long_stream_table: 100000 streams; the first chunk descriptor, at byte 144 of a block 781 blocks on, ends at
//   2^29 - 2, past the end of any archive.
// odd_streams: flags bit 0 and 65537 streams, so the stream info words lie at 2 modulo 4; the first descriptor,
//   at byte 22 of a block, ends past the file's end as above.
// zero_descriptors: 3844 streams over 30 later headers, 60 chunks whose descriptors fill bytes 32 to 511 of the
//   block after them, all zero: no chunk ends past 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/awc_builder.h"

namespace klangbro::test {

inline const std::vector<std::string>& crafted_shapes() {
  static const std::vector<std::string> shapes{"long_stream_table", "odd_streams", "zero_descriptors"};
  return shapes;
}

// One block of the shape; every block of it is the same.
inline std::array<std::byte, 512> crafted_block(const std::string& shape) {
  std::array<std::byte, 512> block{};
  const auto put = [&block](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) block[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  };
  const char magic[] = "ADAT";
  for (int i = 0; i < 4; ++i) block[i] = static_cast<std::byte>(magic[i]);
  put(4, 1, 2);
  // A descriptor of offset and size 2^28 - 1 where the candidates' first descriptor lies.
  constexpr std::uint64_t PAST_ANY_END = 0x00FF'FFFF'FFFF'FFFF;
  if (shape == "long_stream_table") {
    put(8, 100000, 4);
    put(144, PAST_ANY_END, 8);
  } else if (shape == "odd_streams") {
    put(6, 1, 2);
    put(8, 65537, 4);
    put(22, PAST_ANY_END, 8);
  } else {
    put(8, 3844, 4);
  }
  return block;
}

// `size` bytes (whole blocks) of the shape.
inline std::vector<std::byte> crafted_bytes(const std::string& shape, std::uint64_t size) {
  std::vector<std::byte> bytes;
  bytes.reserve(size);
  const auto piece = crafted_block(shape);
  for (std::uint64_t block = 0; block < size / 512; ++block) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// A container of `length` bytes whose first block is its own header (one stream, one data chunk over the rest)
// and every later block a hostile header that is no container.
inline std::vector<std::byte> hostile_container(std::uint64_t length) {
  auto bytes = crafted_bytes("long_stream_table", length);
  std::fill(bytes.begin(), bytes.begin() + 512, std::byte{0});
  const auto own = build_awc(AwcSpec().stream(TestStream(99).chunk(DATA_TAG, 512, length - 512)));
  std::copy_n(own.begin(), 28, bytes.begin());
  return bytes;
}

// Overlapping tables, crafted against a scan that keeps a copy of every container's stream ids: clusters of
// OVERLAP_CLUSTER_HEADERS headers at successive boundaries whose stream tables all end at the same byte, so that
// every header is a container (no more than 100000 streams, the next one 128 fewer) whose table holds the later
// headers of its cluster. Each of them announces two chunks ('T' of the magic), the table's last word one more;
// the descriptors after the tables (at most 1561, all alike but the first, a format chunk) end at byte 528 of their
// container. A cluster's containers hold about 39 million ids, 156 MB as a copy each, in 403 KiB of file.
inline constexpr std::uint64_t OVERLAP_CLUSTER_HEADERS = 781;
inline constexpr std::uint32_t OVERLAP_LAST_ID = 0x1234567;

// One cluster, whole blocks; its first header at byte 0.
inline std::vector<std::byte> overlapping_cluster() {
  constexpr std::uint64_t table_end = 16 + 4 * 100000;
  constexpr std::uint64_t descriptors = 2 * (OVERLAP_CLUSTER_HEADERS - 1) + 1;
  const std::uint64_t size = (table_end + 8 * descriptors + BLOCK - 1) / BLOCK * BLOCK;
  std::vector<std::byte> bytes(size, std::byte{0});
  for (std::uint64_t k = 0; k < OVERLAP_CLUSTER_HEADERS; ++k) {
    const char magic[] = "ADAT";
    for (int i = 0; i < 4; ++i) bytes[BLOCK * k + i] = static_cast<std::byte>(magic[i]);
    detail::put_le(bytes, BLOCK * k + 4, 1, 2);
    detail::put_le(bytes, BLOCK * k + 8, (table_end - BLOCK * k - 16) / 4, 4);
  }
  detail::put_le(bytes, table_end - 4, (std::uint64_t{1} << 29) | OVERLAP_LAST_ID, 4);
  detail::put_le(bytes, table_end, detail::descriptor({FORMAT_TAG, 16, FORMAT_CHUNK_BYTES, std::nullopt}), 8);
  for (std::uint64_t d = 1; d < descriptors; ++d)
    detail::put_le(bytes, table_end + 8 * d, detail::descriptor({DATA_TAG, 16, 512, std::nullopt}), 8);
  return bytes;
}

// One honest container (one stream of id 99 with a format chunk), then whole clusters while they fit in `size`
// bytes, then zeros up to `size` rounded down to whole blocks.
inline std::vector<std::byte> overlapping_tables(std::uint64_t size) {
  auto bytes = build_awc(AwcSpec().stream(TestStream(99).format(44100, 22050).data(2000)));
  bytes.resize((bytes.size() + BLOCK - 1) / BLOCK * BLOCK);
  const auto cluster = overlapping_cluster();
  while (bytes.size() + cluster.size() <= size) bytes.insert(bytes.end(), cluster.begin(), cluster.end());
  bytes.resize(std::max<std::uint64_t>(bytes.size(), size / BLOCK * BLOCK));
  return bytes;
}

}  // namespace klangbro::test
