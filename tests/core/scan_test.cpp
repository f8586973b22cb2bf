/*
 * Checks the search for containers in an archive, both over bytes in memory and over a file read
 * in pieces. Small archives built by hand pin down the rules: where a container may start, how
 * much room it has and which headers are passed over. The file tests write a built archive to a
 * scratch folder, scan it and compare the outcome with the in-memory scan of the same bytes,
 * whatever the block size. The large crafted archives are also checked against a plain loop that
 * parses a header at each boundary.
 */
#include "core/scan/scan.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include <random>
#include <set>

#include "core/scan/scan_internal.h"
#include "platform/scratch_folder.h"
#include "support/awc_builder.h"
#include "support/crafted_awc.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

using test::ArchiveBuilder;
using test::AwcSpec;
using test::TestStream;

// A container of exactly `length` bytes (at least 29).
std::vector<std::byte> container(std::uint64_t length, std::uint32_t id = 1) { return test::awc_of_length(length, id); }

// Works on its own copy, so the caller's bytes stay whole. A count beyond the length would pad
// with zero bytes.
std::vector<std::byte> first_bytes(std::vector<std::byte> bytes, std::size_t count) {
  bytes.resize(count);
  return bytes;
}

std::vector<std::uint64_t> offsets_of(const std::vector<OpenContainer>& found) {
  std::vector<std::uint64_t> offsets;
  for (const auto& c : found) offsets.push_back(c.offset);
  return offsets;
}

// The size check must come first: it leaves the helper before the loop can index past the shorter
// list. Seconds are compared exactly, as both scans should reach the same value from the same
// header.
void expect_same_scan(const std::vector<OpenContainer>& expected, const std::vector<OpenContainer>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].index, actual[i].index);
    EXPECT_EQ(expected[i].offset, actual[i].offset);
    EXPECT_EQ(expected[i].length, actual[i].length);
    EXPECT_EQ(expected[i].capacity, actual[i].capacity);
    EXPECT_EQ(expected[i].stream_ids, actual[i].stream_ids);
    EXPECT_EQ(expected[i].streams, actual[i].streams);
    EXPECT_EQ(expected[i].seconds, actual[i].seconds);
    EXPECT_EQ(expected[i].sample_rate, actual[i].sample_rate);
  }
}

TEST(ScanTest, ArchivesShorterThanAHeaderHoldNothing) {
  for (const std::uint64_t length : {0, 15, 16}) {
    ArchiveBuilder archive(length);
    // The archive starts like a real container but is cut off. At 16 bytes the header fits and the
    // tables it announces do not, so it is still no container. The guard leaves the empty archive
    // alone.
    if (length >= 4) archive.place(0, first_bytes(container(400), length));
    EXPECT_TRUE(scan_archive(archive.bytes()).empty()) << length;
  }
}

// The noise between the containers must not be taken for one. Both offsets are multiples of 512:
// 1536 is 3 * 512 and 4096 is 8 * 512.
TEST(ScanTest, FindsContainersInFileOrderWithTheirHeaderFacts) {
  ArchiveBuilder archive(8192, ArchiveBuilder::Filler::Noise);
  const auto first = test::build_awc(AwcSpec()
                                         .stream(TestStream(0x1234567).format(44100, 44100).data(700))
                                         .stream(TestStream(99).format(22050, 44100).data(10)));
  archive.place(1536, first);
  archive.place(4096, container(600, 7));

  const auto found = scan_archive(archive.bytes());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].index, 0u);
  EXPECT_EQ(found[0].offset, 1536u);
  EXPECT_EQ(found[0].length, first.size());
  EXPECT_EQ(found[0].stream_ids, (std::vector<std::uint32_t>{0x1234567, 99}));
  EXPECT_EQ(found[0].streams, 2u);
  // 44100 samples at 44100 Hz last 1 second and 22050 last 0.5, so the streams add up to 1.5.
  EXPECT_DOUBLE_EQ(found[0].seconds, 1.5);
  EXPECT_EQ(found[0].sample_rate, 44100);
  EXPECT_EQ(found[1].index, 1u);
  EXPECT_EQ(found[1].offset, 4096u);
  EXPECT_EQ(found[1].length, 600u);
  // No stream here was given a format, so there is no duration to add up and no rate to report.
  EXPECT_EQ(found[1].seconds, 0.0);
  EXPECT_EQ(found[1].sample_rate, std::nullopt);
}

TEST(ScanTest, CapacityStopsAtTheNextContainerTheBlockEndOrTheFileEnd) {
  struct Case {
    std::uint64_t file_length;
    bool second_at_2048;
    std::uint64_t capacity;
  };
  // The container runs from 1024 to 2024. A neighbour at 2048 leaves 2048 - 1024 = 1024 bytes;
  // without one, the end rounded up to 2048 gives the same. In a file of 2030 bytes the file end
  // comes first: 2030 - 1024 = 1006.
  for (const Case c : {Case{4096, true, 1024}, Case{2100, false, 1024}, Case{2030, false, 1006}}) {
    ArchiveBuilder archive(c.file_length);
    archive.place(1024, container(1000));
    if (c.second_at_2048) archive.place(2048, container(1000));
    const auto found = scan_archive(archive.bytes());
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].capacity, c.capacity) << c.file_length;
  }
}

TEST(ScanTest, CapacityOfAContainerFillingWholeBlocksIsItsLength) {
  ArchiveBuilder archive;
  archive.append(container(1024));
  archive.append(container(600));
  archive.resize(4096);
  const auto found = scan_archive(archive.bytes());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].capacity, 1024u);
  EXPECT_EQ(found[1].offset, 1024u);
  // The second container ends at 1624 and may grow to 2048, the next multiple of 512, though the
  // file goes on to 4096.
  EXPECT_EQ(found[1].capacity, 1024u);
}

// The offsets are 100, one byte past a boundary (513) and halfway between two (3328 = 6.5 * 512).
// Each holds a whole container, so the position alone rules it out.
TEST(ScanTest, OnlyBoundariesOfFiveHundredTwelveBytesAreTried) {
  ArchiveBuilder archive(8192);
  archive.place(100, container(300));
  archive.place(513, container(300));
  archive.place(3072 + 256, container(300));
  EXPECT_TRUE(scan_archive(archive.bytes()).empty());
}

TEST(ScanTest, AContainerInsideAnotherIsFoundToo) {
  ArchiveBuilder archive;
  archive.place(0, container(3000));
  archive.place(1024, container(500, 2));
  const auto found = scan_archive(archive.bytes());
  EXPECT_EQ(offsets_of(found), (std::vector<std::uint64_t>{0, 1024}));
  // The capacity stops at the inner container's start, so it can be smaller than the length, here
  // 1024 against 3000.
  EXPECT_EQ(found[0].capacity, 1024u);
}

TEST(ScanTest, AHeaderThatFailsACheckIsSkippedAndTheScanGoesOn) {
  ArchiveBuilder archive;
  auto broken = container(400);
  broken[4] = std::byte{2};  // version 2
  archive.place(0, broken);
  // 512 + 3800 = 4312, which is past the 4096 bytes left after the resize. The container at 1024
  // lies inside this range and must still be found, so a rejected header may not make the scan
  // jump ahead.
  archive.place(512, container(3800));  // cut below: its chunk runs past the end of the file
  archive.place(1024, container(100));
  archive.resize(4096);
  EXPECT_EQ(offsets_of(scan_archive(archive.bytes())), (std::vector<std::uint64_t>{1024}));
}

class ScanFileTest : public ::testing::Test {
 protected:
  // The name is the same each time, so a test that writes twice must be done with the earlier
  // archive.
  std::filesystem::path write(const ArchiveBuilder& archive) {
    const auto file = scratch_ / "archive.rpf";
    archive.write_to(file);
    return file;
  }
  test::ScratchFolder scratch_;
};

// A missing file and a folder given as the file both end in an error, not in an empty result.
TEST_F(ScanFileTest, AFileThatCannotBeReadIsAnIoFailure) {
  for (const auto& file : {scratch_ / "missing.rpf", scratch_.path()}) {
    const auto scanned = scan_archive_file(test::system_files(), file);
    ASSERT_FALSE(scanned) << file;
    EXPECT_EQ(scanned.error().code, "IO");
  }
}

// 10000 is no multiple of 512 (19 * 512 = 9728), so the reported length must include the partial
// last step.
TEST_F(ScanFileTest, ReportsTheLengthScannedAndTheContainers) {
  ArchiveBuilder archive(10000, ArchiveBuilder::Filler::Noise);
  archive.place(2560, container(3000));
  const auto scanned = scan_archive_file(test::system_files(), write(archive));
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->archive_length, 10000u);
  expect_same_scan(scan_archive(archive.bytes()), scanned->containers);
}

// Unlike a missing file, an empty one is scanned with success.
TEST_F(ScanFileTest, EmptyFileHoldsNothing) {
  const auto scanned = scan_archive_file(test::system_files(), write(ArchiveBuilder(0)));
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->archive_length, 0u);
  EXPECT_TRUE(scanned->containers.empty());
}

// Containers whose headers, tables and format chunks cross the borders of the blocks the file is read in.
ArchiveBuilder straddling_archive(std::uint32_t seed) {
  // A fixed seed gives the same archive on each run with the same standard library. The order of
  // the pick calls matters: adding one shifts all the values after it.
  std::mt19937 random(seed);
  auto pick = [&random](std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
  };
  ArchiveBuilder archive(pick(0, 3000), ArchiveBuilder::Filler::Noise, seed);
  for (int n = 0; n < 12; ++n) {
    AwcSpec spec;
    // One container's stream words alone outgrow the window used for reads beyond the block.
    const std::uint64_t streams = n == 5 ? 20000 : n % 4 == 0 ? pick(100, 700) : pick(1, 4);
    for (std::uint64_t s = 0; s < streams; ++s) {
      TestStream stream(static_cast<std::uint32_t>(pick(0, 0x1FFFFFFF)));
      // About one stream in three gets a format. Its sample count and rate may be 0, so odd
      // durations are compared as well.
      if (pick(0, 2) == 0)
        stream.format(static_cast<std::uint32_t>(pick(0, 1000000)), static_cast<std::uint16_t>(pick(0, 48000)));
      stream.data(pick(0, 40));
      spec.stream(stream);
    }
    // Replaces the last stream's data, which may have been empty, with at least one byte, and
    // makes the container lengths vary widely.
    spec.streams.back().data(pick(1, 9000));
    if (pick(0, 1) == 0) spec.with_stream_table();
    archive.append(test::build_awc(spec), pick(0, 3));
  }
  // A tail of up to 1500 bytes lets the file end away from a boundary.
  archive.resize(archive.size() + pick(0, 1500));
  return archive;
}

TEST_F(ScanFileTest, StreamingInSmallBlocksGivesTheSameResultAsScanningInMemory) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const ArchiveBuilder archive = straddling_archive(seed);
    const auto file = write(archive);
    const auto expected = scan_archive(archive.bytes());
    // Twelve containers are built; this guards against both scans agreeing on an almost empty
    // list.
    ASSERT_GE(expected.size(), 10u);
    // The sizes reach from 1, far less than a 512-byte step, to 1 MiB. The block size may change
    // how the file is read but not what is found.
    for (const std::uint64_t block : {1, 512, 1024, 1536, 4096, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " block " << block);
      const auto scanned = scan_detail::scan_file_in_blocks(test::system_files(), file, block);
      ASSERT_TRUE(scanned);
      EXPECT_EQ(scanned->archive_length, archive.size());
      expect_same_scan(expected, scanned->containers);
    }
  }
}

TEST_F(ScanFileTest, ScanUpToAnIndexFindsTheSameContainersAsTheWholeScan) {
  const ArchiveBuilder archive = straddling_archive(7);
  const auto file = write(archive);
  const auto whole = scan_archive(archive.bytes());
  // The loop goes one past the last index. With 12 containers, index 0 gives 1, index 11 gives 12
  // and index 12 still gives 12.
  for (std::uint64_t index = 0; index <= whole.size(); ++index) {
    SCOPED_TRACE(testing::Message() << "index " << index);
    const auto part = scan_archive_file_up_to(test::system_files(), file, index);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->containers.size(), std::min<std::uint64_t>(index + 1, whole.size()));
    // Capacity is not compared here. It depends on where the next container starts, which lies
    // beyond the index asked for.
    for (std::size_t i = 0; i < part->containers.size(); ++i) {
      EXPECT_EQ(part->containers[i].index, whole[i].index);
      EXPECT_EQ(part->containers[i].offset, whole[i].offset);
      EXPECT_EQ(part->containers[i].length, whole[i].length);
      EXPECT_EQ(part->containers[i].stream_ids, whole[i].stream_ids);
    }
  }
  // For the largest index, index + 1 would wrap round to 0, so the expected count is taken from
  // the whole scan.
  const auto beyond = scan_archive_file_up_to(test::system_files(), file, UINT64_MAX);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->containers.size(), whole.size());
}

TEST_F(ScanFileTest, AContainerWhoseTablesEndInTheLastBytesIsFound) {
  ArchiveBuilder archive(512 * 7);
  // 1529 bytes placed at 2048 end at 3577, and the file is cut to just that, 7 bytes short of a
  // boundary. The last block read is therefore a partial one for each size tried.
  const auto last = container(512 * 3 - 7);
  archive.place(512 * 4, last);
  const auto file = write(archive.resize(512 * 4 + last.size()));
  for (const std::uint64_t block : {512, 1024, 2048}) {
    const auto scanned = scan_detail::scan_file_in_blocks(test::system_files(), file, block);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(offsets_of(scanned->containers), (std::vector<std::uint64_t>{512 * 4})) << block;
  }
}

// An archive over several of the 1 MiB pieces that the scan reads and shares with its table index: a container
// and hostile headers whose tables run across the pieces' borders, so that the index reads pieces ahead of the
// scan, which then takes them from it; containers within those pieces; a last piece cut short.
TEST_F(ScanFileTest, TablesAcrossTheBordersOfTheScansPiecesAreReadAsThePlainReaderReadsThem) {
  constexpr std::uint64_t MIB = 1024 * 1024;
  ArchiveBuilder archive(3 * MIB + 5000, ArchiveBuilder::Filler::Noise, 5);
  AwcSpec long_tables;
  for (std::uint32_t s = 0; s < 20000; ++s) long_tables.stream(TestStream(s + 1).data(s % 5 + 1));
  // Starts 100 KiB before the first border, and its 20000 streams carry it across.
  archive.place(MIB - 100 * 1024, test::build_awc(long_tables));
  const auto shapes = test::crafted_shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // Shape i starts 300 KiB before border i + 1 and its container 300 KiB after: for i = 0 that
    // is at 724 KiB and 1324 KiB. All these offsets are multiples of 512, or the scan would not
    // try them.
    archive.place((i + 1) * MIB - 300 * 1024, test::crafted_bytes(shapes[i], 16 * 1024));
    archive.place((i + 1) * MIB + 300 * 1024, container(2000, static_cast<std::uint32_t>(i + 7)));
  }
  const auto file = write(archive);
  const auto scanned = scan_archive_file(test::system_files(), file);
  ASSERT_TRUE(scanned);
  const std::span<const std::byte> bytes(archive.bytes());
  std::vector<std::uint64_t> offsets;
  std::vector<std::vector<std::uint32_t>> ids;
  // The reference result: each parse gets the whole rest of the archive, so no border can cut a
  // table. Adding 16 to the offset, rather than subtracting it from the size, avoids unsigned
  // wrap-around.
  for (std::uint64_t offset = 0; offset + 16 <= bytes.size(); offset += SCAN_STEP) {
    if (auto header = parse_awc_header(bytes.subspan(offset))) {
      offsets.push_back(offset);
      ids.push_back(header->stream_ids);
    }
  }
  ASSERT_GE(offsets.size(), 4u);
  EXPECT_EQ(offsets_of(scanned->containers), offsets);
  // A difference in count above does not stop the test, so the bound keeps both lists within
  // range.
  for (std::size_t i = 0; i < std::min(ids.size(), scanned->containers.size()); ++i) {
    EXPECT_EQ(scanned->containers[i].stream_ids, ids[i]) << offsets[i];
  }
  expect_same_scan(scan_archive(bytes), scanned->containers);
}

// Headers at successive boundaries whose stream tables overlap are each a container, listed as the plain reader
// reads them; their ids are held once for all of them, not copied into each (which cost 156 MB per cluster).
TEST_F(ScanFileTest, OverlappingContainersAreListedAsThePlainReaderReadsThemWithTheirIdsHeldOnce) {
  const auto crafted = test::overlapping_tables(1000 * 1024);  // the honest container and two clusters
  ArchiveBuilder archive(crafted.size());
  archive.place(0, crafted);
  const auto file = write(archive);
  const std::vector<std::byte>& bytes = archive.bytes();
  const auto scanned = scan_archive_file(test::system_files(), file);
  ASSERT_TRUE(scanned);
  const auto& found = scanned->containers;
  ASSERT_EQ(found.size(), 1 + 2 * test::OVERLAP_CLUSTER_HEADERS);
  // Compared one at a time: the plain reader's lists of a cluster would fill 312 MB.
  std::size_t next = 0;
  for (std::uint64_t offset = 0; offset + 16 <= bytes.size(); offset += SCAN_STEP) {
    const auto header = parse_awc_header(std::span(bytes).subspan(offset));
    if (!header) continue;
    // Stops before the index below can run past the list if the plain reader finds more.
    ASSERT_LT(next, found.size());
    const OpenContainer& c = found[next++];
    ASSERT_EQ(c.offset, offset);
    EXPECT_EQ(c.length, header->declared_length) << offset;
    EXPECT_EQ(c.streams, header->stream_ids.size()) << offset;
    // Compared inside EXPECT_TRUE, so a failure prints the offset and not the long id lists.
    EXPECT_TRUE(c.stream_ids == header->stream_ids) << offset;
    EXPECT_EQ(c.seconds, awc_seconds(*header)) << offset;
    EXPECT_EQ(c.sample_rate, awc_first_rate(*header)) << offset;
  }
  EXPECT_EQ(next, found.size());
  EXPECT_EQ(found[0].stream_ids, (std::vector<std::uint32_t>{99}));
  // Index 0 is the honest container, so this index is the last header of the first cluster.
  EXPECT_EQ(found[test::OVERLAP_CLUSTER_HEADERS].stream_ids.ids().back(), test::OVERLAP_LAST_ID);

  std::set<const std::uint32_t*> stores;
  std::uint64_t held = 0;
  for (const OpenContainer& c : found) {
    // A store is known by the address of its data and counted at its first sight only, so
    // containers that share one add its size once.
    if (stores.insert(c.stream_ids.store().data()).second) held += c.stream_ids.store().size();
  }
  EXPECT_EQ(stores.size(), 3u);  // the honest container's and one per cluster
  // 200001 ids in all, at 4 bytes each about 800 KB.
  EXPECT_EQ(held, 1 + 2 * 100000u);
  expect_same_scan(scan_archive(bytes), found);
}

}  // namespace
}  // namespace klangbro
