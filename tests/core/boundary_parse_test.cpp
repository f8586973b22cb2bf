// The bounded header reader against the plain one, and the table index against counting by hand.
#include "core/awc/boundary_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "core/awc/awc_table_index.h"
#include "core/scan/scan.h"
#include "support/awc_builder.h"
#include "support/crafted_awc.h"

namespace klangbro {
namespace {

AwcByteReader reader_of(const std::vector<std::byte>& bytes) {
  return [&bytes](std::uint64_t position, std::span<std::byte> buffer) {
    if (position > bytes.size() || buffer.size() > bytes.size() - position) return false;
    if (!buffer.empty()) std::memcpy(buffer.data(), bytes.data() + position, buffer.size());
    return true;
  };
}

std::uint64_t le(const std::vector<std::byte>& bytes, std::uint64_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | std::to_integer<std::uint64_t>(bytes[at + i]);
  return value;
}

TEST(AwcTableIndex, CountsChunksAndFindsTheLargestEndAsCountingByHandDoes) {
  // Random bytes over three index pieces, so that runs cross pieces, with some words and descriptors zero.
  std::mt19937_64 random(7);
  std::vector<std::byte> bytes(3 * AwcTableIndex::PIECE_BYTES + 1234);
  for (auto& b : bytes) b = static_cast<std::byte>(random() % 3 == 0 ? 0 : random() & 0xFF);
  const AwcByteReader read = reader_of(bytes);
  AwcTableIndex index(read, bytes.size());
  for (int trial = 0; trial < 400; ++trial) {
    const std::uint64_t position = random() % (bytes.size() - 16) / 2 * 2;
    const std::uint64_t most = (bytes.size() - position) / 8;
    const std::uint64_t count = trial % 4 == 0 ? random() % 40 : random() % std::min<std::uint64_t>(most, 400000);
    std::uint64_t chunks = 0, largest = 0;
    for (std::uint64_t i = 0; i < count; ++i) chunks += le(bytes, position + 4 * i, 4) >> 29;
    for (std::uint64_t i = 0; i < count; ++i)
      largest = std::max(largest, awc_chunk_end(le(bytes, position + 8 * i, 8)));
    EXPECT_EQ(index.chunks_announced(position, count), chunks) << position << " " << count;
    EXPECT_EQ(index.largest_chunk_end(position, count), largest) << position << " " << count;
  }
}

TEST(AwcTableIndex, FindsEachFormatChunkOfARunAsLookingAtEveryDescriptorDoes) {
  // Mostly zeros, with format chunks (and near misses: the tag with too small a size, another tag) strewn over
  // three pieces at every alignment, dense in places and thousands of descriptors apart in others.
  std::mt19937_64 random(5);
  std::vector<std::byte> bytes(3 * AwcTableIndex::PIECE_BYTES + 770, std::byte{0});
  for (int planted = 0; planted < 3000; ++planted) {
    const std::uint64_t at = (planted < 1500 ? random() % 4096 : random() % (bytes.size() - 8)) / 2 * 2;
    const std::uint64_t size = random() % 3 == 0 ? 23 : 24 + random() % 1000;
    const std::uint64_t tag = random() % 5 == 0 ? 0xFB : 0xFA;
    const std::uint64_t word = (random() & 0x0FFFFFFF) | size << 28 | tag << 56;
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::byte>((word >> (8 * i)) & 0xFF);
  }
  const AwcByteReader read = reader_of(bytes);
  AwcTableIndex index(read, bytes.size());
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint64_t position = random() % (bytes.size() - 16) / 2 * 2;
    const std::uint64_t most = (bytes.size() - position) / 8;
    const std::uint64_t count = trial % 4 == 0 ? random() % 40 : random() % std::min<std::uint64_t>(most, 700000);
    const std::uint64_t end = position + 8 * count;
    std::vector<std::uint64_t> by_hand;
    for (std::uint64_t at = position; at < end; at += 8) {
      if (awc_is_format_chunk(le(bytes, at, 8))) by_hand.push_back(at);
    }
    std::vector<std::uint64_t> found;
    for (auto next = index.next_format_chunk(position, end); next && *next < end;
         next = index.next_format_chunk(*next + 8, end)) {
      found.push_back(*next);
    }
    EXPECT_EQ(found, by_hand) << position << " " << count;
  }
  std::array<std::byte, 10> out{};
  ASSERT_TRUE(index.read(AwcTableIndex::PIECE_BYTES - 4, out));  // across two pieces
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + AwcTableIndex::PIECE_BYTES - 4));
  EXPECT_FALSE(index.read(bytes.size() - 4, out));  // past the file's end
}

std::vector<std::byte> header(std::uint16_t flags, std::uint32_t streams) {
  std::vector<std::byte> bytes(16, std::byte{0});
  const char magic[] = "ADAT";
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::byte>(magic[i]);
  bytes[4] = std::byte{1};
  bytes[6] = static_cast<std::byte>(flags & 0xFF);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::byte>((streams >> (8 * i)) & 0xFF);
  return bytes;
}

// Long tables that the plain reader reads whole: streams beyond what is read directly, both word alignments,
// and the faults that only their last entry shows.
std::vector<std::vector<std::byte>> long_tables() {
  std::vector<std::vector<std::byte>> cases;
  for (const bool skipped : {false, true}) {
    for (const std::uint32_t streams : {65u, 301u, 5000u, 100000u}) {
      test::AwcSpec spec;
      if (skipped) spec.with_stream_table();
      for (std::uint32_t s = 0; s < streams; ++s) {
        test::TestStream stream(s * 7 + 1);
        if (s % 3 == 0) stream.data(10);
        if (s == streams / 2) stream.format(4800, 48000);
        spec.stream(stream);
      }
      auto valid = test::build_awc(spec);
      cases.push_back(valid);
      // The last descriptor ends one byte past the container (built to end exactly at its own size).
      auto past = valid;
      const std::uint64_t last =
          16 + (skipped ? 2 * streams : 0) + 4 * std::uint64_t{streams} + 8 * ((streams + 2) / 3 + 1) - 8;
      past[last + 3] = static_cast<std::byte>(std::to_integer<unsigned>(past[last + 3]) + 0x10);
      cases.push_back(past);
      // Every descriptor zero.
      auto zero = valid;
      std::fill(zero.begin() + static_cast<std::ptrdiff_t>(last + 8 - 8 * ((streams + 2) / 3 + 1)),
                zero.begin() + static_cast<std::ptrdiff_t>(last + 8), std::byte{0});
      cases.push_back(zero);
      // No chunk announced at all.
      auto none = header(skipped ? 1 : 0, streams);
      none.resize(16 + 6 * std::uint64_t{streams} + 64, std::byte{0});
      cases.push_back(none);
    }
  }
  return cases;
}

// Where the stream info words of the header at `offset` begin, counted from it: after its 16 bytes and, with
// flags bit 0, a 2-byte entry per stream.
std::uint64_t fixed_words_at(const std::vector<std::byte>& bytes, std::uint64_t offset) {
  const bool entries = (std::to_integer<unsigned>(bytes[offset + 6]) & 1) != 0;
  std::uint64_t streams = 0;
  for (int i = 3; i >= 0; --i) streams = streams << 8 | std::to_integer<unsigned>(bytes[offset + 8 + i]);
  return 16 + (entries ? 2 * streams : 0);
}

TEST(BoundaryParser, FindsWhatThePlainReaderFindsAtEveryBoundary) {
  std::mt19937_64 random(11);
  for (const auto& container : long_tables()) {
    // Placed at a few boundaries of noise, with room after it or cut short by the file's end.
    for (const std::uint64_t tail : {std::uint64_t{0}, std::uint64_t{3000}}) {
      test::ArchiveBuilder archive(3 * 512, test::ArchiveBuilder::Filler::Noise, static_cast<std::uint32_t>(random()));
      archive.place(512, container);
      archive.place(1024 + 512 * (container.size() / 2048), container);
      archive.resize(archive.size() + tail);
      const auto& bytes = archive.bytes();
      const AwcByteReader read = reader_of(bytes);
      BoundaryParser parser(read, bytes.size());
      for (std::uint64_t offset = 0; offset + 16 <= bytes.size(); offset += SCAN_STEP) {
        const auto plain = parse_awc_header(std::span(bytes).subspan(offset));
        const auto bounded = parser.parse_at(offset).container;
        ASSERT_EQ(plain.has_value(), bounded.has_value()) << offset << " of " << bytes.size();
        if (!plain) continue;
        EXPECT_EQ(plain->declared_length, bounded->declared_length);
        EXPECT_EQ(plain->stream_ids.size(), bounded->streams);
        const auto words = fixed_words_at(bytes, offset);
        EXPECT_EQ(offset + words, bounded->stream_words_at);
        EXPECT_EQ(awc_seconds(*plain), bounded->seconds);
        EXPECT_EQ(awc_first_rate(*plain), bounded->sample_rate);
      }
    }
  }
}

// A cluster of overlapping containers whose shared descriptors hold many format chunks, pointing at samples and
// rates that differ from one container to the next, and run across a border of the index's pieces: the
// containers whose descriptors are not read directly find them through the index, with the same seconds.
TEST(BoundaryParser, OverlappingContainersFindTheFormatChunksOfTheirSharedDescriptorsAsThePlainReaderDoes) {
  constexpr std::uint64_t cluster_at = 642560;  // its descriptors cross the first piece's end
  auto cluster = test::overlapping_cluster();
  const std::uint64_t table_end = 16 + 4 * 100000;
  std::mt19937_64 random(3);
  for (std::uint64_t k = 0; k < test::OVERLAP_CLUSTER_HEADERS; ++k) {
    // Ids at random after each header, announcing no chunks, so that every format chunk reads other bytes.
    for (std::uint64_t at = 512 * k + 16; at + 4 <= std::min(512 * (k + 1), table_end - 4); at += 4) {
      const std::uint64_t word = random() & 0x1FFFFFFF;
      for (int i = 0; i < 4; ++i) cluster[at + i] = static_cast<std::byte>((word >> (8 * i)) & 0xFF);
    }
  }
  const std::uint64_t descriptors = 2 * (test::OVERLAP_CLUSTER_HEADERS - 1) + 1;
  for (std::uint64_t d = 1; d < descriptors; d += 30 + d % 7) {  // within the budget of format chunks
    const std::uint64_t word = (16 + 8 * (d % 60)) | std::uint64_t{24} << 28 | std::uint64_t{0xFA} << 56;
    for (int i = 0; i < 8; ++i) cluster[table_end + 8 * d + i] = static_cast<std::byte>((word >> (8 * i)) & 0xFF);
  }
  std::vector<std::byte> bytes(cluster_at + cluster.size() + 4096, std::byte{0});
  std::copy(cluster.begin(), cluster.end(), bytes.begin() + static_cast<std::ptrdiff_t>(cluster_at));
  ASSERT_LT(cluster_at + table_end, AwcTableIndex::PIECE_BYTES);
  ASSERT_GT(cluster_at + table_end + 8 * descriptors, AwcTableIndex::PIECE_BYTES);

  const AwcByteReader read = reader_of(bytes);
  BoundaryParser parser(read, bytes.size());
  std::uint64_t containers = 0, with_seconds = 0;
  for (std::uint64_t offset = 0; offset + 16 <= bytes.size(); offset += SCAN_STEP) {
    const auto plain = parse_awc_header(std::span(bytes).subspan(offset));
    const auto bounded = parser.parse_at(offset).container;
    ASSERT_EQ(plain.has_value(), bounded.has_value()) << offset;
    if (!plain) continue;
    ++containers;
    if (awc_seconds(*plain) > 0) ++with_seconds;
    EXPECT_EQ(plain->declared_length, bounded->declared_length) << offset;
    EXPECT_EQ(awc_seconds(*plain), bounded->seconds) << offset;
    EXPECT_EQ(awc_first_rate(*plain), bounded->sample_rate) << offset;
  }
  EXPECT_EQ(containers, test::OVERLAP_CLUSTER_HEADERS);
  EXPECT_GT(with_seconds, containers / 2);
}

TEST(BoundaryParser, RejectsEveryCraftedHeaderAndReachesNoFurtherThanItsTables) {
  for (const auto& shape : test::crafted_shapes()) {
    const auto bytes = test::crafted_bytes(shape, 2 * 1024 * 1024);
    const AwcByteReader read = reader_of(bytes);
    BoundaryParser parser(read, bytes.size());
    for (std::uint64_t offset = 0; offset < bytes.size(); offset += SCAN_STEP) {
      const auto finding = parser.parse_at(offset);
      ASSERT_FALSE(finding.container) << shape << " at " << offset;
      EXPECT_LE(finding.reach, std::min<std::uint64_t>(bytes.size(), offset + AWC_MAX_TABLE_REACH));
    }
    EXPECT_TRUE(scan_archive(bytes).empty()) << shape;
  }
}

}  // namespace
}  // namespace klangbro
