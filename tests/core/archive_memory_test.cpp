// What the program remembers of each version of an archive (state, hash, scan) and when it looks again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <span>
#include <tuple>

#include "core/scan/archive_index.h"
#include "core/state/archive_state.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"
#include "core/reports/container_read.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "core/writes/restore.h"
#include "platform/files.h"
#include "support/faulty_files.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::write_file;

// Puts other bytes into the archive from outside, keeping its size and, unless asked, its modification time.
void rewrite_from_outside(const fs::path& file, std::string_view bytes, std::chrono::seconds time_shift = {}) {
  // Through the platform layer: MinGW's std::filesystem keeps file times to the second only.
  const auto time = static_cast<std::int64_t>(platform::file_stamp(file).value().modified_ns);
  write_file(file, bytes);
  const auto shift = std::chrono::duration_cast<std::chrono::nanoseconds>(time_shift).count();
  ASSERT_TRUE(platform::set_modified_time(file, time + shift));
}

ArchiveState resident_state(AppState& app) { return build_status(app).archives[1].state; }

class ArchiveMemoryTest : public ::testing::Test {
 protected:
  ArchiveMemoryTest() : layout(game.write_resident()), app(game.make_app(std::nullopt, files)) {}

  // The names of the file calls that `run` makes.
  template <class Run>
  std::vector<std::string> calls_of(Run run) {
    const std::size_t before = files->calls();
    run();
    const std::vector<std::string> names = files->call_names();
    return std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::shared_ptr<test::FaultyFiles> files = std::make_shared<test::FaultyFiles>();
  std::unique_ptr<AppState> app;
};

bool reads_an_archive(const std::vector<std::string>& calls) {
  return std::ranges::any_of(calls, [](const std::string& name) {
    return name == "sha256_file_hex" || name == "open_read" || name == "read_at";
  });
}

TEST_F(ArchiveMemoryTest, AWriteLeavesStatusAndListingsNothingToReadOfTheArchive) {
  ASSERT_TRUE(listings(*app));  // as the site lists before it writes
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  const auto status_calls = calls_of([&] { EXPECT_EQ(resident_state(*app), ArchiveState::Changed); });
  EXPECT_FALSE(reads_an_archive(status_calls)) << testing::PrintToString(status_calls);
  const auto listing_calls = calls_of([&] {
    const auto listed = listings(*app);
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[1].containers[1].container.length, 100u) << "the scan kept in step shows the new container";
  });
  EXPECT_FALSE(reads_an_archive(listing_calls)) << testing::PrintToString(listing_calls);
  const auto second_write =
      calls_of([&] { ASSERT_TRUE(replace_container(*app, Archive::Resident, 2, awc_of_length(200, 6))); });
  EXPECT_EQ(std::ranges::count(second_write, "sha256_file_hex"), 0) << "a later write hashes nothing";
}

TEST_F(ArchiveMemoryTest, AStatusAfterAWriteUsesTheStateTheWriteDecidedWithoutReadingTheArchive) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  ASSERT_EQ(resident_state(*app), ArchiveState::Changed);
  // Were the archive hashed again, the original's bytes put back under the same size and time would read
  // as original.
  rewrite_from_outside(game.resident, read_file(game.resident_copy()));
  EXPECT_EQ(resident_state(*app), ArchiveState::Changed);
  // Another time is another version of the file: then it is hashed.
  rewrite_from_outside(game.resident, read_file(game.resident_copy()), std::chrono::seconds(5));
  EXPECT_EQ(resident_state(*app), ArchiveState::Original);
}

TEST_F(ArchiveMemoryTest, AStatusAfterARestoreUsesTheHashTheRestoreVerified) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  std::string changed = read_file(game.resident);
  changed[0] = static_cast<char>(changed[0] ^ 1);
  rewrite_from_outside(game.resident, changed);
  EXPECT_EQ(resident_state(*app), ArchiveState::Original);
}

TEST_F(ArchiveMemoryTest, ARestoreForgetsWhatWasKnownBeforeIt) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  ASSERT_EQ(resident_state(*app), ArchiveState::Changed);
  const auto epoch = app->archives.epoch();
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_GT(app->archives.epoch(), epoch) << "findings still being made are not stored after it";
  EXPECT_EQ(resident_state(*app), ArchiveState::Original);
}

TEST_F(ArchiveMemoryTest, AnOutsideChangeOfSizeOrTimeIsSeenByStatusListingAndRead) {
  ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
  ASSERT_TRUE(listings(*app));  // remembered for this version
  ASSERT_TRUE(read_container(*app, Archive::Resident, 2));

  // The game's launcher puts back the original, with another time.
  rewrite_from_outside(game.resident, read_file(game.resident_copy()), std::chrono::seconds(5));
  EXPECT_EQ(resident_state(*app), ArchiveState::Original);
  const auto listed = listings(*app);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[1].containers[1].container.length, layout.unnamed.size());
  const auto read = read_container(*app, Archive::Resident, 1);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), layout.unnamed.size());

  // A longer archive with a container more at its end.
  test::ArchiveBuilder longer(0);
  const std::string before = read_file(game.resident);
  longer.place(0, std::as_bytes(std::span(before.data(), before.size())));
  const auto extra = awc_of_length(700, 9);
  const std::uint64_t extra_offset = longer.append(extra, 2);
  longer.write_to(game.resident);
  const auto grown = listings(*app);
  ASSERT_TRUE(grown);
  ASSERT_EQ((*grown)[1].containers.size(), 4u);
  EXPECT_EQ((*grown)[1].containers[3].container.offset, extra_offset);
  const auto extra_read = read_container(*app, Archive::Resident, 3);
  ASSERT_TRUE(extra_read);
  EXPECT_EQ(*extra_read, std::string(reinterpret_cast<const char*>(extra.data()), extra.size()));
  EXPECT_EQ(resident_state(*app), ArchiveState::Changed);
}

TEST_F(ArchiveMemoryTest, AWriteSeesAnOutsideChangeMadeSinceTheListing) {
  ASSERT_TRUE(listings(*app));
  // From outside: the second container is gone, so number 1 is now the last one.
  std::string changed = read_file(game.resident);
  std::fill_n(changed.begin() + static_cast<std::ptrdiff_t>(layout.unnamed_offset), 4, '\0');
  rewrite_from_outside(game.resident, changed, std::chrono::seconds(5));
  const auto report = replace_container(*app, Archive::Resident, 1, awc_of_length(layout.last.size(), 5));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->old_length, layout.last.size());
  const std::string after = read_file(game.resident);
  EXPECT_EQ(after.substr(0, layout.last_offset), changed.substr(0, layout.last_offset));
}

// An "IO" failure says which step failed on which file before the system's description, so that a full backup
// disk can be told from a locked game file.
TEST(FailuresThatSayWhere, NameTheStepAndTheFile) {
  struct Case {
    std::string_view call;  // the first call of this name after the first write fails
    test::Fault fault;
    std::string_view starts;
    bool names_backup_folder;
  };
  const Case cases[] = {
      {"copy_file_new_flushed", test::Fault::NoSpace, "copying ", true},
      {"write_at", test::Fault::IoError, "writing the replacement into the archive ", false},
      {"sync", test::Fault::IoError, "flushing the archive to the disk ", false},
  };
  for (const Case& c : cases) {
    test::GameFixture game;
    game.write_resident();
    bool armed = false;
    auto files = std::make_shared<test::FaultyFiles>([&](std::uint64_t, std::string_view name) {
      if (!armed || name != c.call) return std::optional<test::Fault>();
      armed = false;
      return std::optional(c.fault);
    });
    auto app = game.make_app(std::nullopt, files);
    ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5)));
    armed = true;
    const auto failed = replace_container(*app, Archive::Resident, 1, awc_of_length(90, 6));
    ASSERT_FALSE(failed) << c.call;
    EXPECT_EQ(failed.error().code, ErrorCode::Io) << c.call;
    const std::string& message = failed.error().message;
    EXPECT_TRUE(message.starts_with(c.starts)) << message;
    const std::string system = (c.fault == test::Fault::NoSpace ? std::make_error_code(std::errc::no_space_on_device)
                                                                : std::error_code(EIO, std::system_category()))
                                   .message();
    EXPECT_TRUE(message.ends_with(": " + system)) << message;
    const std::string named = (c.names_backup_folder ? game.backups() / "RESIDENT.rpf" : game.resident).string();
    EXPECT_NE(message.find(named), std::string::npos) << message;
  }
}

// The scan kept after a write equals a whole new scan of the written archive, whatever the write put there:
// a shorter container, one of the same length, one that ends where a nested header began, or one whose
// zeros and bytes leave a valid header at a boundary inside the old container.
TEST(ArchiveIndexAfterWrite, EqualsAWholeNewScan) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "RESIDENT.rpf";
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    test::ArchiveBuilder archive(2 * test::BLOCK, test::ArchiveBuilder::Filler::Noise, 100 + round);
    const std::uint64_t target = archive.append(awc_of_length(8 * test::BLOCK, 1), 0);
    archive.append(awc_of_length(1500, 2), 0);  // right after it: its header reads do not reach back
    if (round % 2 == 1) archive.place(target + 3 * test::BLOCK, awc_of_length(600, 3));  // nested in the target
    archive.resize(test::round_up_block(archive.size()) + test::BLOCK);
    archive.write_to(file);
    ArchiveCache cache;
    platform::FileSystem& files = test::system_files();
    auto before = indexed_scan(files, cache, file);
    ASSERT_TRUE(before);

    std::vector<std::byte> written = awc_of_length(1000 + random() % (7 * test::BLOCK), 4);
    if (round % 3 == 0) {  // a container planted at a boundary inside the written range
      const auto planted = awc_of_length(700, 5);
      written.resize(std::max<std::size_t>(written.size(), 2 * test::BLOCK + planted.size()));
      std::copy(planted.begin(), planted.end(), written.begin() + 2 * test::BLOCK);
    }
    written.resize(std::min<std::size_t>(written.size(), 8 * test::BLOCK));
    written.resize(8 * test::BLOCK);  // the zero fill up to the old length
    {
      auto opened = platform::File::open_read_write(file);
      ASSERT_TRUE(opened);
      ASSERT_TRUE(opened->write_at(target, written));
    }
    ASSERT_TRUE(index_after_write(files, cache, file, *before->scan, target, target + written.size()));
    const auto version = archive_version(files, file);
    ASSERT_TRUE(version);
    const auto kept = cache.scan(platform::path_text(file), *version);
    ASSERT_TRUE(kept) << "round " << round;
    const auto fresh = scan_archive_file(files, file);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(kept->containers.size(), fresh->containers.size()) << "round " << round;
    for (std::size_t i = 0; i < fresh->containers.size(); ++i) {
      const OpenContainer& a = kept->containers[i];
      const OpenContainer& b = fresh->containers[i];
      EXPECT_EQ(std::tie(a.index, a.offset, a.length, a.capacity, a.stream_ids, a.streams, a.sample_rate),
                std::tie(b.index, b.offset, b.length, b.capacity, b.stream_ids, b.streams, b.sample_rate))
          << "round " << round << ", container " << i;
    }
  }
}

}  // namespace
}  // namespace klangbro
