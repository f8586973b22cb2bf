// Writes into an archive whose containers overlap: one honest container, then clusters of containers at
// successive boundaries whose stream tables all end at the same byte. The honest container takes a new sound and
// every other container stays as it was; a write into a container of a cluster would unmake or change its
// neighbours and is refused with the archive untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/kept/sound_report.h"
#include "core/scan/archive_index.h"
#include "core/scan/scan.h"
#include "core/writes/replace.h"
#include "support/crafted_awc.h"
#include "support/error_words.h"
#include "support/game_fixture.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::read_file;

// Two clusters behind the honest container: 1563 containers, 200001 ids held.
constexpr std::uint64_t ARCHIVE_BYTES = 1000 * 1024;

void expect_same_containers(const std::vector<OpenContainer>& a, const std::vector<OpenContainer>& b,
                            const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].offset, b[i].offset) << what << " " << i;
    EXPECT_EQ(a[i].length, b[i].length) << what << " " << i;
    EXPECT_EQ(a[i].capacity, b[i].capacity) << what << " " << i;
    EXPECT_TRUE(a[i].stream_ids == b[i].stream_ids) << what << " " << i;
    EXPECT_EQ(a[i].seconds, b[i].seconds) << what << " " << i;
    EXPECT_EQ(a[i].sample_rate, b[i].sample_rate) << what << " " << i;
  }
}

class OverlappingWriteTest : public ::testing::Test {
 protected:
  OverlappingWriteTest() {
    test::write_file(game.resident, test::text_of(test::overlapping_tables(ARCHIVE_BYTES)));
    before = read_file(game.resident);
    app = game.make_app();
    auto scanned = scan_archive_file(test::system_files(), game.resident);
    EXPECT_TRUE(scanned);
    if (scanned) listed = std::move(scanned->containers);
  }

  test::GameFixture game;
  std::string before;
  std::unique_ptr<AppState> app;
  std::vector<OpenContainer> listed;
};

TEST_F(OverlappingWriteTest, TheHonestContainerTakesANewSoundAndTheOverlappingOnesStayAsTheyWere) {
  ASSERT_EQ(listed.size(), 1 + 2 * test::OVERLAP_CLUSTER_HEADERS);
  const OpenContainer honest = listed[0];
  const auto sound = test::awc_with_sound(99, 36000, 24000, 1900);
  ASSERT_LE(sound.size(), honest.length);
  auto listing = indexed_scan(app->files(), app->archives, game.resident);  // as the site lists before it writes
  ASSERT_TRUE(listing);

  const auto report = replace_container(*app, Archive::Resident, 0, sound);
  ASSERT_TRUE(report) << report.error().message;

  const std::string after = read_file(game.resident);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, sound.size()), test::text_of(sound));
  EXPECT_EQ(after.substr(sound.size(), honest.length - sound.size()), std::string(honest.length - sound.size(), '\0'));
  EXPECT_EQ(after.substr(honest.length), before.substr(honest.length));

  auto rescanned = scan_archive_file(test::system_files(), game.resident);
  ASSERT_TRUE(rescanned);
  std::vector<OpenContainer> expected = listed;
  expected[0].seconds = 1.5;
  expected[0].sample_rate = 24000;
  expected[0].length = sound.size();
  expected[0].capacity = rescanned->containers[0].capacity;
  expect_same_containers(rescanned->containers, expected, "a fresh scan");
  // The program's own scan, brought up to date after its write rather than made afresh.
  auto indexed = indexed_scan(app->files(), app->archives, game.resident);
  ASSERT_TRUE(indexed);
  expect_same_containers(indexed->scan->containers, rescanned->containers, "the program's scan");
  // The clusters' stores, which the write did not touch, are those of the listing, not read again beside them.
  const auto& kept = indexed->scan->containers;
  const auto& listed_before = listing->scan->containers;
  EXPECT_NE(kept[0].stream_ids.store().data(), listed_before[0].stream_ids.store().data());
  for (std::size_t i = 1; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i].stream_ids.store().data(), listed_before[i].stream_ids.store().data()) << i;
  }

  // The sounds card finds the kept sound in place among the overlapping containers.
  auto sounds = sounds_report(*app);
  ASSERT_TRUE(sounds) << sounds.error().message;
  const auto resident = std::ranges::find(sounds->archives, Archive::Resident, &ArchiveSounds::archive);
  ASSERT_NE(resident, sounds->archives.end());
  ASSERT_EQ(resident->sounds.size(), 1u);
  EXPECT_EQ(resident->sounds[0].state, SoundState::InPlace);
  EXPECT_EQ(resident->sounds[0].index, std::optional<std::uint64_t>(0));
}

TEST_F(OverlappingWriteTest, AWriteIntoAClusterIsRefusedAndLeavesTheArchiveAsItWas) {
  ASSERT_EQ(listed.size(), 1 + 2 * test::OVERLAP_CLUSTER_HEADERS);
  const std::uint64_t first = listed[1].offset;
  const std::uint64_t last_of_cluster = test::OVERLAP_CLUSTER_HEADERS;
  const struct {
    const char* what;
    std::uint64_t index;
    std::string refusal;
  } cases[] = {
      // Its zero fill runs over the next header; no earlier table reaches its bytes.
      {"the first of a cluster", 1,
       "would end the AWC container at the archive's byte " + std::to_string(listed[2].offset)},
      // Its bytes lie in the stream tables of every container of the cluster before it: the first one changes.
      {"the second of a cluster", 2, "AWC container at the archive's byte " + std::to_string(first) + ","},
      {"the one before the last of a cluster", last_of_cluster - 1,
       "AWC container at the archive's byte " + std::to_string(first) + ","},
  };
  for (const auto& c : cases) {
    const OpenContainer& slot = listed[static_cast<std::size_t>(c.index)];
    const auto sound = test::awc_with_sound(5, 4800, 48000, static_cast<std::uint32_t>(slot.length) - 80);
    ASSERT_LE(sound.size(), slot.length) << c.what;
    const auto report = replace_container(*app, Archive::Resident, c.index, sound);
    ASSERT_FALSE(report) << c.what;
    EXPECT_EQ(report.error().code, "NOT_AWC") << c.what;
    EXPECT_NE(report.error().message.find(c.refusal), std::string::npos) << c.what << ": " << report.error().message;
    EXPECT_EQ(read_file(game.resident), before) << c.what;
  }
  EXPECT_FALSE(fs::exists(game.resident_copy()));
  EXPECT_FALSE(fs::exists(game.backups()));
  EXPECT_FALSE(fs::exists(game.journal()));
  auto scanned = scan_archive_file(test::system_files(), game.resident);
  ASSERT_TRUE(scanned);
  expect_same_containers(scanned->containers, listed, "after the refusals");
}

}  // namespace
}  // namespace klangbro
