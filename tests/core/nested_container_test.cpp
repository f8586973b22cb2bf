#include "core/nested_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/game_fixture.h"
#include "support/error_words.h"
#include "support/system_files.h"
#include "core/replace.h"
#include "core/scan.h"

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

// Bytes laid out as the archive: the old container's range holds old bytes (ignored by the check), then `after`.
OldContainerRange range_before(std::uint64_t length, const std::vector<std::byte>& after) {
  return OldContainerRange{0, length, length + after.size(),
                           [&after, length](std::uint64_t position, std::span<std::byte> buffer) {
                             if (position < length || position - length + buffer.size() > after.size()) return false;
                             std::memcpy(buffer.data(), after.data() + (position - length), buffer.size());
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

}  // namespace
}  // namespace klangbro
