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

}  // namespace klangbro::test
