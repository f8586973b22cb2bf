/*
 * Tests the AWC header parser and the check that a replacement container must pass. Most blocks
 * come from the AwcSpec builder, which places chunks at chosen offsets, or from awc_of_length,
 * whose blocks are then cut or patched by the helpers below. parse_awc_header takes either bytes
 * in memory or a reader callback with the count of available bytes, and its result feeds
 * awc_seconds and awc_first_rate. check_replacement goes further and demands that the length
 * declared by the tables equals the number of bytes given.
 */
#include "core/awc/awc.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include <cstring>
#include <functional>
#include <string>

#include "support/awc_builder.h"

namespace klangbro {
namespace {

using test::AwcSpec;
using test::TestStream;

// Writes the low byte first, the order the parser reads, whatever the byte order of the machine
// running the test.
void put_u16(std::vector<std::byte>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::byte>(value & 0xFF);
  bytes[at + 1] = static_cast<std::byte>(value >> 8);
}

void put_u32(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

// Works on its own copy, so the shared good block stays whole for the later cases.
std::vector<std::byte> cut(std::vector<std::byte> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// Each format holds a sample count and a rate, and the durations are summed over the streams:
// 44100 / 22050 and 96000 / 48000 give two seconds each. The rate comes from the first format
// alone.
TEST(AwcHeaderTest, ReadsStreamIdsFormatsAndDeclaredLength) {
  const auto bytes = test::build_awc(AwcSpec()
                                         .stream(TestStream(0x1ABCDEF).format(44100, 22050).data(3000))
                                         .stream(TestStream(42).format(96000, 48000).data(500)));
  const auto header = parse_awc_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->stream_ids, (std::vector<std::uint32_t>{0x1ABCDEF, 42}));
  EXPECT_EQ(header->formats, (std::vector<AwcFormat>{{44100, 22050}, {96000, 48000}}));
  EXPECT_EQ(header->declared_length, bytes.size());
  EXPECT_DOUBLE_EQ(awc_seconds(*header), 2.0 + 2.0);
  EXPECT_EQ(awc_first_rate(*header), 22050);
}

// Each case breaks one thing in a valid block of 400 bytes. The cuts stop one byte short of a
// field: the stream count fills bytes 8 to 11, so 11 bytes are too few, and the first stream word
// fills 16 to 19, so 19 are too few. A count of 200 needs 800 bytes of stream words, more than the
// whole block has.
TEST(AwcHeaderTest, RejectsBlocksThatFailAFixedCheck) {
  const auto good = test::awc_of_length(400);
  struct Case {
    std::string what;
    std::function<std::vector<std::byte>()> make;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<std::byte>{}; }},
      {"three bytes of the magic", [&] { return cut(good, 3); }},
      {"wrong magic",
       [&] {
         auto b = good;
         b[3] = std::byte{'S'};
         return b;
       }},
      {"magic only", [&] { return cut(good, 4); }},
      {"version 2",
       [&] {
         auto b = good;
         put_u16(b, 4, 2);
         return b;
       }},
      {"version 0",
       [&] {
         auto b = good;
         put_u16(b, 4, 0);
         return b;
       }},
      {"eleven bytes", [&] { return cut(good, 11); }},
      {"stream count 0",
       [&] {
         auto b = good;
         put_u32(b, 8, 0);
         return b;
       }},
      {"stream count 100001",
       [&] {
         auto b = good;
         put_u32(b, 8, 100001);
         return b;
       }},
      {"stream count all ones",
       [&] {
         // The size of the stream words must not be computed in 32 bits: this count times 4, plus
         // 16, would wrap round to 12 and seem to fit.
         auto b = good;
         put_u32(b, 8, 0xFFFFFFFF);
         return b;
       }},
      {"stream words past the end", [&] { return cut(good, 19); }},
      {"descriptor past the end", [&] { return cut(good, 27); }},
      {"chunk ending one byte past the end", [&] { return cut(good, 399); }},
      {"more stream words than bytes",
       [&] {
         auto b = good;
         put_u32(b, 8, 200);
         return b;
       }},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_awc_header(c.make())) << c.what;
}

// The declared length is the largest chunk end, so without chunks, or with one that ends at 0,
// there is no length to report and the header is refused.
TEST(AwcHeaderTest, RejectsHeadersWithoutAnyChunkEnd) {
  const auto no_chunks = test::build_awc(AwcSpec().stream(TestStream(1)).stream(TestStream(2)));
  EXPECT_FALSE(parse_awc_header(no_chunks));
  const auto empty_chunk = test::build_awc(AwcSpec().stream(TestStream(1).chunk(test::DATA_TAG, 0, 0)));
  EXPECT_FALSE(parse_awc_header(empty_chunk));
}

TEST(AwcHeaderTest, AllowsTheLargestStreamCountWhenTheBlockHoldsIt) {
  AwcSpec spec;
  for (std::uint32_t s = 0; s < 100000; ++s) spec.stream(TestStream(s));
  // One stream needs a chunk, or the block would be refused for having no chunk end instead of
  // testing the count.
  spec.streams.back().data(10);
  const auto header = parse_awc_header(test::build_awc(spec));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->stream_ids.size(), 100000u);
  EXPECT_EQ(header->stream_ids[99999], 99999u);
}

TEST(AwcHeaderTest, SkipsTheStreamTableWhenFlagBitZeroIsSet) {
  const auto bytes = test::build_awc(AwcSpec()
                                         .with_stream_table()
                                         .stream(TestStream(11).data(10))
                                         .stream(TestStream(22).data(10))
                                         .stream(TestStream(33).data(10)));
  EXPECT_EQ(std::to_integer<int>(bytes[22]), 11);  // the first stream word sits at 16 + 2 * 3
  const auto header = parse_awc_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->stream_ids, (std::vector<std::uint32_t>{11, 22, 33}));

  // With the flag gone the parser takes the table's bytes at 16 for stream words, so it must
  // either fail or find other ids. This shows that the flag decides, not the contents.
  auto flag_cleared = bytes;
  put_u16(flag_cleared, 6, 0);
  const auto misread = parse_awc_header(flag_cleared);
  EXPECT_TRUE(!misread || misread->stream_ids != header->stream_ids);
}

// A chunk's end is exclusive: 100 + 400 = 500 fits a block of 500 bytes and not one of 499.
TEST(AwcHeaderTest, AcceptsAChunkEndingExactlyAtTheEndOfTheBlock) {
  const auto bytes = test::build_awc(AwcSpec().stream(TestStream(5).chunk(test::DATA_TAG, 100, 400)));
  ASSERT_EQ(bytes.size(), 500u);
  EXPECT_EQ(parse_awc_header(bytes)->declared_length, 500u);
  EXPECT_FALSE(parse_awc_header(std::span(bytes).first(499)));
}

// The data chunk ends at 164 and the short format chunk at 200 + 23 = 223, so the ignored chunk
// still sets the length. With no format left, the duration is 0 and there is no rate.
TEST(AwcHeaderTest, IgnoresFormatChunksShorterThan24BytesButCountsTheirEnd) {
  const test::TestFormat contents{1000, 1000};
  const auto bytes = test::build_awc(
      AwcSpec().stream(TestStream(5).chunk(test::DATA_TAG, 64, 100).chunk(test::FORMAT_TAG, 200, 23, contents)));
  const auto header = parse_awc_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->formats.empty());
  EXPECT_EQ(header->declared_length, 223u);
  EXPECT_EQ(awc_seconds(*header), 0.0);
  EXPECT_EQ(awc_first_rate(*header), std::nullopt);
}

// The format chunk is listed last but ends at 300, so taking the last end instead of the largest,
// 1000 + 4000, would fail here.
TEST(AwcHeaderTest, DeclaredLengthIsTheLargestChunkEndWhateverTheOrder) {
  const test::TestFormat contents{48000, 48000};
  const auto bytes = test::build_awc(
      AwcSpec().stream(TestStream(5).chunk(test::DATA_TAG, 1000, 4000).chunk(test::FORMAT_TAG, 276, 24, contents)));
  const auto header = parse_awc_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->declared_length, 5000u);
  EXPECT_EQ(header->formats, (std::vector<AwcFormat>{{48000, 48000}}));
}

// The first format would divide by zero and is left out of the sum; the others add 32000 / 32000 =
// 1 and 8000 / 16000 = 0.5.
TEST(AwcHeaderTest, SecondsSkipRateZeroButTheFirstRateIsShownEvenIfZero) {
  const auto bytes = test::build_awc(AwcSpec()
                                         .stream(TestStream(1).format(5000, 0).data(10))
                                         .stream(TestStream(2).format(32000, 32000).data(10))
                                         .stream(TestStream(3).format(8000, 16000).data(10)));
  const auto header = parse_awc_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_DOUBLE_EQ(awc_seconds(*header), 1.5);
  EXPECT_EQ(awc_first_rate(*header), 0);
}

TEST(AwcHeaderTest, ReaderIsNeverAskedForBytesAtOrPastTheAvailableCount) {
  const auto bytes = test::awc_with_sound(9, 100, 100, 2000);
  for (const std::uint64_t available : {std::uint64_t{0}, std::uint64_t{11}, std::uint64_t{40},
                                        std::uint64_t{bytes.size() - 1}, std::uint64_t{bytes.size()}}) {
    bool overreached = false;
    // The reader holds the whole container even when fewer bytes are announced, so a parser that
    // ignored the limit would still get good data. Only this flag reveals it. The flag is set
    // before the bounds check, so that requests past the real end are recorded too.
    const AwcByteReader reader = [&](std::uint64_t position, std::span<std::byte> out) {
      if (position + out.size() > available) overreached = true;
      if (position + out.size() > bytes.size()) return false;
      std::memcpy(out.data(), bytes.data() + position, out.size());
      return true;
    };
    const auto header = parse_awc_header(reader, available);
    EXPECT_FALSE(overreached) << available;
    EXPECT_EQ(header.has_value(), available == bytes.size()) << available;
  }
}

TEST(AwcHeaderTest, AFailingReaderYieldsNoHeader) {
  const AwcByteReader failing = [](std::uint64_t, std::span<std::byte>) { return false; };
  EXPECT_FALSE(parse_awc_header(failing, 5000));
}

TEST(CheckReplacementTest, AcceptsAContainerWhoseTablesEndAtItsLength) {
  EXPECT_TRUE(check_replacement(test::awc_of_length(5000)));
}

// The tables are valid and lie within the block, so the header alone would parse; comparing the
// two lengths is what refuses the extra byte.
TEST(CheckReplacementTest, RefusesTrailingBytesWithTheTwoLengths) {
  auto bytes = test::awc_of_length(5000);
  bytes.push_back(std::byte{0});
  const auto checked = check_replacement(bytes);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), errors::not_awc_size(5000, 5001));
}

// The tables survive the cut, so the error can still give the 4096 bytes they claim, although
// parse_awc_header refuses a chunk that ends past the block.
TEST(CheckReplacementTest, RefusesAContainerCutShortWithTheLengthItsTablesClaim) {
  const auto bytes = cut(test::awc_of_length(4096), 4000);
  const auto checked = check_replacement(bytes);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), errors::not_awc_size(4096, 4000));
  EXPECT_EQ(checked.error().code, "NOT_AWC");
}

TEST(CheckReplacementTest, RefusesBytesThatAreNoContainer) {
  const std::string text = "RIFF....WAVEfmt ";
  const std::vector<std::byte> wave(reinterpret_cast<const std::byte*>(text.data()),
                                    reinterpret_cast<const std::byte*>(text.data()) + text.size());
  // The last block has the right magic but stops inside its tables, so no claimed length can be
  // worked out and the error carries no sizes.
  for (const auto& bytes : {wave, std::vector<std::byte>{}, cut(test::awc_of_length(400), 25)}) {
    const auto checked = check_replacement(bytes);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), errors::not_awc());
  }
}

}  // namespace
}  // namespace klangbro
