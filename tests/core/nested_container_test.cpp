#include "core/writes/nested_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "support/game_fixture.h"
#include "support/error_words.h"
#include "support/system_files.h"
#include "core/writes/replace.h"
#include "core/scan/scan.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;

// A container of `length` bytes whose data chunk holds `inner` at byte `at`.
std::vector<std::byte> holding(std::uint64_t length, std::uint64_t at, const std::vector<std::byte>& inner) {
  auto outer = awc_of_length(length, 9);
  std::copy(inner.begin(), inner.end(), outer.begin() + static_cast<std::ptrdiff_t>(at));
  return outer;
}

// Bytes laid out as the archive: the old container (a plain one of `length` bytes), then `after`.
OldContainerRange range_before(std::uint64_t length, const std::vector<std::byte>& after) {
  auto archive = std::make_shared<std::vector<std::byte>>(awc_of_length(length, 8));
  archive->insert(archive->end(), after.begin(), after.end());
  return OldContainerRange{0, length, archive->size(), [archive](std::uint64_t position, std::span<std::byte> buffer) {
                             if (position > archive->size() || buffer.size() > archive->size() - position) return false;
                             std::memcpy(buffer.data(), archive->data() + position, buffer.size());
                             return true;
                           }};
}

TEST(NestedContainer, RefusesAHeaderAtAnInnerBoundaryOnly) {
  const std::vector<std::byte> after(4096, std::byte{0x11});
  const auto inner = awc_of_length(300, 4);
  auto misaligned = holding(2048, 700, inner);
  auto bad_version = holding(2048, 1024, inner);
  bad_version[1024 + 4] = std::byte{2};
  const struct {
    const char* what;
    std::vector<std::byte> replacement;
    std::optional<std::uint64_t> refused_at;
  } cases[] = {
      {"valid header at 512", holding(2048, 512, inner), 512},
      {"valid header at 1536", holding(2048, 1536, inner), 1536},
      {"header off the boundaries", misaligned, std::nullopt},
      {"magic with a wrong version", bad_version, std::nullopt},
      {"plain container", awc_of_length(2048, 9), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto checked = refuse_nested_container(c.replacement, range_before(2048, after));
    EXPECT_EQ(checked.has_value(), !c.refused_at) << c.what;
    if (!checked && c.refused_at) {
      EXPECT_EQ(checked.error().code, "NOT_AWC") << c.what;
      EXPECT_NE(checked.error().message.find("byte " + std::to_string(*c.refused_at)), std::string::npos)
          << checked.error().message;
    }
  }
}

TEST(NestedContainer, SeesAHeaderWhoseChunksReachPastTheOldContainer) {
  // The planted header claims 3000 bytes from byte 512 of a 1024-byte slot: it runs over the zero fill and
  // into what follows in the archive, which is just where a later write into it would do harm.
  const auto inner = awc_of_length(3000, 4);
  std::vector<std::byte> replacement = awc_of_length(1024, 9);
  std::copy_n(inner.begin(), 28, replacement.begin() + 512);
  EXPECT_FALSE(refuse_nested_container(replacement, range_before(1024, std::vector<std::byte>(4096))));
  // The same header in an archive that ends too soon for its chunks is no container, and is let through.
  EXPECT_TRUE(refuse_nested_container(replacement, range_before(1024, std::vector<std::byte>(100))));
}

class NestedReplaceTest : public ::testing::Test {
 protected:
  NestedReplaceTest() : layout(game.write_resident()), before(read_file(game.resident)), app(game.make_app()) {}

  test::GameFixture game;
  test::ResidentLayout layout;
  std::string before;
  std::unique_ptr<AppState> app;
};

TEST_F(NestedReplaceTest, RefusesAReplacementThatPlantsAContainerAndTouchesNothing) {
  const auto planted = holding(5000, 1024, awc_of_length(700, 4));
  const auto report = replace_container(*app, Archive::Resident, 2, planted);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().code, "NOT_AWC");
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_FALSE(fs::exists(game.resident_copy()));
  EXPECT_FALSE(fs::exists(game.backups()));
  EXPECT_FALSE(fs::exists(game.journal()));
  auto scan = scan_archive_file(test::system_files(), game.resident);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->containers.size(), 3u);
}

TEST_F(NestedReplaceTest, WritesAReplacementWhoseInnerMagicIsNoContainer) {
  auto replacement = holding(5000, 1024, awc_of_length(700, 4));
  replacement[1024 + 8] = std::byte{0};  // stream count 0: not a header
  const auto report = replace_container(*app, Archive::Resident, 2, replacement);
  ASSERT_TRUE(report) << report.error().message;
  auto scan = scan_archive_file(test::system_files(), game.resident);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->containers.size(), 3u);
}

// A header before the slot whose tables reach into it. The archive is zeros with a bare header at byte 512
// ("ADAT", version 1, `streams` streams) and the slot's container at byte 1024. With 160 streams the stream
// info words run from 528 up to the slot's byte 144 and, over the slot's own header and descriptor, announce 5
// chunks; their 5 descriptors are the slot's bytes 144 to 183. With 100 streams the words end at 928, all zero:
// no chunks, no reach into the slot.
constexpr std::uint64_t REACHING_AT = 512;
constexpr std::uint64_t SLOT_AT = 1024;
constexpr std::uint64_t SLOT_LENGTH = 1052;  // data chunk of 1024 bytes: the descriptor's fourth byte is 0
constexpr std::uint64_t DESCRIPTORS_IN_SLOT = 144;

std::vector<std::byte> bare_header(std::uint32_t streams) {
  std::vector<std::byte> header(16, std::byte{0});
  const char magic[] = "ADAT";
  for (int i = 0; i < 4; ++i) header[i] = static_cast<std::byte>(magic[i]);
  header[4] = std::byte{1};
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<std::byte>((streams >> (8 * i)) & 0xFF);
  return header;
}

// A container of the slot's length with zero data, and optionally a chunk descriptor (offset 0, size 100) where
// the reaching header's descriptors lie: the header is then a container of length 100.
std::vector<std::byte> slot_bytes(std::uint32_t id, bool completes_the_header) {
  auto container = awc_of_length(SLOT_LENGTH, id);
  std::fill(container.begin() + 28, container.end(), std::byte{0});
  if (completes_the_header) container[DESCRIPTORS_IN_SLOT + 3] = std::byte{100 << 4 & 0xF0};
  if (completes_the_header) container[DESCRIPTORS_IN_SLOT + 4] = std::byte{100 >> 4};
  return container;
}

class SlotNeighbourTest : public ::testing::Test {
 protected:
  void write_archive(std::uint32_t streams, const std::vector<std::byte>& old) {
    test::ArchiveBuilder archive(64 * 1024);
    archive.place(REACHING_AT, bare_header(streams));
    archive.place(SLOT_AT, old);
    archive.write_to(game.resident);
    before = read_file(game.resident);
    app = game.make_app();
  }

  // The slot's number in the archive as it is now.
  std::uint64_t slot_index() const {
    const auto scan = scan_archive_file(test::system_files(), game.resident);
    for (const auto& container : scan.value().containers) {
      if (container.offset == SLOT_AT) return container.index;
    }
    ADD_FAILURE() << "no container at the slot";
    return 0;
  }

  test::GameFixture game;
  std::string before;
  std::unique_ptr<AppState> app;
};

TEST_F(SlotNeighbourTest, RefusesAWriteThatMakesUnmakesOrPlantsAContainerAndWritesNothing) {
  const auto inner = awc_of_length(300, 4);
  auto planted_inside = slot_bytes(9, false);
  std::copy(inner.begin(), inner.end(), planted_inside.begin() + 512);
  const struct {
    const char* what;
    std::uint32_t streams;
    bool header_complete_now;
    std::vector<std::byte> replacement;
    std::string byte_named;
  } cases[] = {
      {"a header before the slot made a container", 160, false, slot_bytes(9, true), "archive's byte 512"},
      {"a container before the slot unmade", 160, true, slot_bytes(9, false), "archive's byte 512"},
      {"a header planted inside", 100, false, planted_inside, "its byte 512"},
  };
  for (const auto& c : cases) {
    write_archive(c.streams, slot_bytes(7, c.header_complete_now));
    const auto report = replace_container(*app, Archive::Resident, slot_index(), c.replacement);
    ASSERT_FALSE(report) << c.what;
    EXPECT_EQ(report.error().code, "NOT_AWC") << c.what;
    EXPECT_NE(report.error().message.find(c.byte_named), std::string::npos) << c.what << ": " << report.error().message;
    EXPECT_EQ(read_file(game.resident), before) << c.what;
    EXPECT_FALSE(fs::exists(game.resident_copy())) << c.what;
    EXPECT_FALSE(fs::exists(game.backups())) << c.what;
    EXPECT_FALSE(fs::exists(game.journal())) << c.what;
  }
}

TEST_F(SlotNeighbourTest, WritesTheSameBytesWhenNoHeaderReachesThem) {
  write_archive(100, slot_bytes(7, false));
  const auto replacement = slot_bytes(9, true);
  const auto report = replace_container(*app, Archive::Resident, slot_index(), replacement);
  ASSERT_TRUE(report) << report.error().message;
  const std::string after = read_file(game.resident);
  EXPECT_EQ(after.substr(SLOT_AT, SLOT_LENGTH),
            std::string(reinterpret_cast<const char*>(replacement.data()), replacement.size()));
  const auto scan = scan_archive_file(test::system_files(), game.resident);
  ASSERT_TRUE(scan);
  ASSERT_EQ(scan->containers.size(), 1u);
  EXPECT_EQ(scan->containers[0].offset, SLOT_AT);
}

TEST_F(SlotNeighbourTest, LetsAFormatChunkThatPointsIntoTheSlotReadOtherSamples) {
  // A container before the slot whose tables end before it, with a format chunk inside the slot: the write
  // changes its duration only, which moves no number.
  auto outer = build_awc(test::AwcSpec().stream(
      test::TestStream(3).chunk(test::FORMAT_TAG, SLOT_AT - REACHING_AT + 600, 24, test::TestFormat{1000, 1000})));
  test::ArchiveBuilder archive(64 * 1024);
  archive.place(REACHING_AT, outer);
  archive.place(SLOT_AT, slot_bytes(7, false));
  archive.write_to(game.resident);
  app = game.make_app();
  auto replacement = slot_bytes(9, false);
  replacement[600] = std::byte{0x40};  // 64 samples at 1000 a second instead of none
  replacement[608] = std::byte{0xE8};
  replacement[609] = std::byte{0x03};
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, replacement));
}

}  // namespace
}  // namespace klangbro
