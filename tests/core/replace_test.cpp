#include "core/writes/replace.h"

#include <gtest/gtest.h>

#include "core/base/error_json.h"
#include "support/error_words.h"

#include <chrono>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/records/kept_sounds.h"
#include "core/records/original_records.h"
#include "support/game_fixture.h"
#include "core/reports/reports.h"
#include "core/writes/restore.h"
#include "platform/system.h"
#include "support/system_files.h"
#include "support/json_text.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::write_file;

std::vector<EntryKind> kinds_oldest_first(const Journal& journal) {
  std::vector<EntryKind> kinds;
  for (const auto& entry : journal.read(1000)) kinds.insert(kinds.begin(), entry.kind);
  return kinds;
}

class ReplaceTest : public ::testing::Test {
 protected:
  ReplaceTest() : layout(game.write_resident()), before(read_file(game.resident)), app(game.make_app()) {}

  Result<WriteReport> replace(std::uint64_t index, const std::vector<std::byte>& bytes) {
    return replace_container(*app, Archive::Resident, index, bytes);
  }

  // Nothing was written anywhere: archive as before, no copies, no records, no journal.
  void expect_untouched() const {
    EXPECT_EQ(read_file(game.resident), before);
    EXPECT_FALSE(fs::exists(game.resident_copy()));
    EXPECT_FALSE(fs::exists(game.backups()));
    EXPECT_FALSE(fs::exists(game.journal()));
  }

  test::GameFixture game;
  test::ResidentLayout layout;
  std::string before;
  std::unique_ptr<AppState> app;
};

TEST_F(ReplaceTest, FirstReplacementTakesTheOriginalBacksUpAndWritesOnlyTheSlot) {
  const auto replacement = awc_of_length(1200, 5);
  auto report = replace(1, replacement);
  ASSERT_TRUE(report) << report.error().message;

  EXPECT_EQ(report->archive, "RESIDENT.rpf");
  EXPECT_EQ(report->index, 1u);
  EXPECT_EQ(report->file, std::nullopt);
  EXPECT_EQ(report->written, 1200u);
  EXPECT_EQ(report->old_length, 2000u);
  EXPECT_EQ(report->zeroed, 800u);
  EXPECT_EQ(report->original, game.resident_copy().string());
  EXPECT_TRUE(report->original_taken_now);
  EXPECT_EQ(report->state, "changed");
  EXPECT_EQ(fs::path(report->backup).parent_path(), game.backups() / "RESIDENT.rpf");

  std::string expected = before;
  const auto offset = static_cast<std::size_t>(layout.unnamed_offset);
  expected.replace(offset, 1200, reinterpret_cast<const char*>(replacement.data()), 1200);
  expected.replace(offset + 1200, 800, std::string(800, '\0'));
  EXPECT_EQ(read_file(game.resident), expected);
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_EQ(read_file(report->backup), before);
  EXPECT_EQ(find_record(test::system_files(), game.backups(), game.resident_file())->sha256,
            platform::sha256_hex(before));
  EXPECT_EQ(load_records(test::system_files(), game.backups()).count(archive_key(game.resident)), 1u);

  const auto entries = app->journal.read(10);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entry_to_json(entries[1]).dump(), R"({"time":")" + entries[1].time +
                                                  R"(","kind":"original","archive":"RESIDENT.rpf","bytes":)" +
                                                  std::to_string(before.size()) + R"(,"backup":")" +
                                                  test::json_inner(game.resident_copy()) + R"(","by":"site"})");
  EXPECT_EQ(entry_to_json(entries[0]).dump(),
            R"({"time":")" + entries[0].time + R"(","kind":"patch","archive":"RESIDENT.rpf","index":1,"bytes":1200,)" +
                R"("backup":")" + test::json_inner_text(report->backup) + R"(","by":"site"})");
}

TEST_F(ReplaceTest, LaterReplacementKeepsTheOriginalAndNamesTheContainer) {
  ASSERT_TRUE(replace(1, awc_of_length(2000, 5)));
  const auto exact = awc_of_length(layout.named.size(), 9);
  auto report = replace(0, exact);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->zeroed, 0u);
  EXPECT_FALSE(report->original_taken_now);
  EXPECT_EQ(report->file, "collision.awc");
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_EQ(kinds_oldest_first(app->journal),
            (std::vector<EntryKind>{EntryKind::Original, EntryKind::Patch, EntryKind::Patch}));
  EXPECT_EQ(app->journal.read(1)[0].file, "collision.awc");
  EXPECT_EQ(write_report_to_json(*report).dump(),
            R"({"archive":"RESIDENT.rpf","index":0,"file":"collision.awc","written":)" + std::to_string(exact.size()) +
                R"(,"oldLength":)" + std::to_string(exact.size()) + R"(,"zeroed":0,"original":")" +
                test::json_inner(game.resident_copy()) + R"(","originalTakenNow":false,"backup":")" +
                test::json_inner_text(report->backup) + R"(","state":"changed"})");
}

TEST_F(ReplaceTest, WritingTheSameBytesLeavesTheStateOriginal) {
  const std::vector<std::byte> same = layout.last;
  auto report = replace(2, same);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->state, "original");
}

// A site that writes back what the slot holds made no sound: the write is made and journalled as any write, but
// nothing is kept for it, and a kept sound written again stays as it was kept.
TEST_F(ReplaceTest, BytesTheSlotHoldsAlreadyMakeNoKeptSound) {
  const auto kept = [&] { return load_kept_sounds(test::system_files(), game.backups()).sounds; };
  auto same = replace(2, layout.last);
  ASSERT_TRUE(same) << same.error().message;
  EXPECT_TRUE(same->warnings.empty());
  EXPECT_TRUE(kept().empty()) << "the game's own container is no sound of the player's";
  EXPECT_EQ(kinds_oldest_first(app->journal), (std::vector<EntryKind>{EntryKind::Original, EntryKind::Patch}));

  const auto sound = awc_of_length(1200, 5);
  ASSERT_TRUE(replace(1, sound));
  const auto first = kept();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(replace(1, sound));
  EXPECT_EQ(kept(), first);
  EXPECT_EQ(kinds_oldest_first(app->journal).size(), 4u) << "each write has its patch line";
}

TEST_F(ReplaceTest, PuttingEveryOriginalByteBackMakesTheStateOriginalAgain) {
  auto changed = replace(1, awc_of_length(2000, 5));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->state, "changed");
  ASSERT_EQ(load_kept_sounds(test::system_files(), game.backups()).sounds.size(), 1u);
  auto reverted = replace(1, layout.unnamed);
  ASSERT_TRUE(reverted);
  EXPECT_EQ(reverted->state, "original");
  EXPECT_EQ(read_file(game.resident), before);
  // The slot is the game's own again: nothing of the player's is kept for it, nor put back after an update.
  EXPECT_TRUE(load_kept_sounds(test::system_files(), game.backups()).sounds.empty());
  EXPECT_TRUE(fs::is_empty(game.backups() / "sounds")) << "no record needs the sound's copy";
}

TEST_F(ReplaceTest, AWriteIntoAnArchiveChangedElsewhereStaysChanged) {
  ASSERT_TRUE(replace(2, awc_of_length(4000, 6)));
  auto same_bytes = replace(1, layout.unnamed);
  ASSERT_TRUE(same_bytes);
  EXPECT_EQ(same_bytes->state, "changed");
}

TEST_F(ReplaceTest, RefusalsLeaveNothingBehind) {
  std::vector<std::byte> with_tail = awc_of_length(1000, 5);
  with_tail.resize(1010);
  const struct {
    const char* what;
    std::uint64_t index;
    std::vector<std::byte> bytes;
    CoreError error;
  } cases[] = {
      {"one byte too long", 1, awc_of_length(2001, 5), errors::too_long(2001, 2000, 2000)},
      {"empty body", 1, {}, errors::not_awc()},
      {"bytes after the tables' end", 1, with_tail, errors::not_awc_size(1000, 1010)},
      {"index equal to the count", 3, awc_of_length(100, 5), errors::no_such_container(3)},
  };
  for (const auto& c : cases) {
    auto report = replace(c.index, c.bytes);
    ASSERT_FALSE(report) << c.what;
    EXPECT_EQ(report.error(), c.error) << c.what;
    expect_untouched();
  }
  EXPECT_EQ(error_to_json(replace(1, awc_of_length(2001, 5)).error()).dump(),
            R"({"code":"TOO_LONG","message":"the replacement is 2001 bytes, the room in the slot 2000 (the old )"
            R"(container 2000): 1 bytes too many","extra":1,"max":2000,"facts":{"given":2001,"old":2000,"over":1,)"
            R"("room":2000}})");
}

TEST_F(ReplaceTest, MissingGameOrArchiveIsReported) {
  EXPECT_EQ(replace_container(*app, Archive::WeaponsPlayer, 0, awc_of_length(100)).error().code, "ARCHIVE_MISSING");
  fs::remove(game.resident);
  EXPECT_EQ(replace(0, awc_of_length(100)).error().code, "NO_GAME");  // the folder is no game folder any more
}

TEST_F(ReplaceTest, AFailedOriginalCopyStopsBeforeAnyBackup) {
  fs::create_directories(game.sfx / "RESIDENT.rpf.klangbro-original.tmp" / "blocked");
  auto report = replace(1, awc_of_length(100, 5));
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().code, "IO");
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_FALSE(fs::exists(game.resident_copy()));
  EXPECT_FALSE(fs::exists(game.backups() / "RESIDENT.rpf"));
  EXPECT_FALSE(fs::exists(game.journal()));
}

TEST_F(ReplaceTest, AFailedBackupLeavesTheArchiveAndJournalsOnlyTheOriginal) {
  fs::create_directories(game.backups());
  write_file(game.backups() / "RESIDENT.rpf", "a file in the backup folder's place");
  auto report = replace(1, awc_of_length(100, 5));
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().code, "IO");
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_EQ(kinds_oldest_first(app->journal), std::vector<EntryKind>{EntryKind::Original});
}

TEST_F(ReplaceTest, AJournalThatCannotBeWrittenDoesNotFailTheWrite) {
  write_file(game.root.path() / "data", "a file in the data folder's place");
  auto report = replace(1, awc_of_length(100, 5));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->original_taken_now);
  EXPECT_TRUE(app->journal.read(10).empty());
}

TEST_F(ReplaceTest, AGoneOriginalCopyIsTakenAgainFromTheArchiveAsItIsNow) {
  ASSERT_TRUE(replace(1, awc_of_length(100, 5)));
  const std::string changed = read_file(game.resident);
  fs::remove(game.resident_copy());
  auto report = replace(2, awc_of_length(100, 6));
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->original_taken_now);
  EXPECT_EQ(read_file(game.resident_copy()), changed);
  EXPECT_EQ(find_record(test::system_files(), game.backups(), game.resident_file())->sha256,
            platform::sha256_hex(changed));
}

TEST_F(ReplaceTest, AnUnrecordedOriginalCopyIsAdoptedAndRestorable) {
  ASSERT_TRUE(replace(1, awc_of_length(100, 5)));
  fs::remove(game.backups() / "originals.json");  // the records are lost, the copy survives
  auto report = replace(2, awc_of_length(100, 6));
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->original_taken_now);
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_EQ(kinds_oldest_first(app->journal),
            (std::vector<EntryKind>{EntryKind::Original, EntryKind::Patch, EntryKind::Original, EntryKind::Patch}));
  ASSERT_TRUE(restore_archive(*app, Archive::Resident, Actor::App));
  EXPECT_EQ(read_file(game.resident), before);
}

TEST_F(ReplaceTest, LeftoversOfAnInterruptedFirstWriteDoNoHarm) {
  write_file(game.sfx / "RESIDENT.rpf.klangbro-original.tmp", "the start of a cop");
  fs::create_directories(game.backups());
  write_file(game.backups() / "originals.json.tmp", "{\n  \"\\\\ga");
  auto report = replace(1, awc_of_length(100, 5));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_FALSE(fs::exists(game.sfx / "RESIDENT.rpf.klangbro-original.tmp"));
  EXPECT_FALSE(fs::exists(game.backups() / "originals.json.tmp"));

  auto restored = restore_archive(*app, Archive::Resident, Actor::Site);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(read_file(game.resident), before);
}

TEST_F(ReplaceTest, RepeatedReplacementsKeepTheArchiveSize) {
  // Each write makes the container shorter by its own tables; the game container's room stays, zero-filled.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(replace(2, awc_of_length(4500 - 500 * i, 6)));
  EXPECT_EQ(replace(2, awc_of_length(5001, 6)).error(), errors::too_long(5001, 3500, 5000));
  ASSERT_TRUE(replace(2, awc_of_length(5000, 6)));
  EXPECT_EQ(read_file(game.resident).size(), before.size());
}

TEST_F(ReplaceTest, TwoReplacementsStartedAtOnceRunOneAfterTheOther) {
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  const auto run = [&](std::uint64_t index, std::uint64_t length) {
    start.wait();
    return replace(index, awc_of_length(length, 5));
  };
  auto first = std::async(std::launch::async, run, 1, 1500);
  auto second = std::async(std::launch::async, run, 2, 4000);
  go.set_value();
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->backup, b->backup);
  EXPECT_NE(a->original_taken_now, b->original_taken_now);  // exactly one took the original
  EXPECT_EQ(list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf").size(), 2u);
  EXPECT_EQ(kinds_oldest_first(app->journal),
            (std::vector<EntryKind>{EntryKind::Original, EntryKind::Patch, EntryKind::Patch}));
  // The later backup holds the earlier write: the two did not overlap.
  const auto& later = a->backup > b->backup ? *a : *b;
  EXPECT_NE(read_file(later.backup), before);
}

TEST_F(ReplaceTest, ListingAndStatusDoNotWaitForTheArchiveLock) {
  std::unique_lock held(app->archive_lock);
  auto listing = std::async(std::launch::async, [&] {
    auto all = listings(*app);
    const auto status = build_status(*app);
    return all && status.game_found;
  });
  const bool finished = listing.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  held.unlock();
  ASSERT_TRUE(finished) << "the listing waited for the archive lock";
  EXPECT_TRUE(listing.get());
}

}  // namespace
}  // namespace klangbro
