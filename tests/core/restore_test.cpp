/*
 * Exercises restore_archive, which puts the recorded original of an archive back in the game
 * folder. A test usually starts with a write through replace_container, since that is what creates
 * the original's copy, its record and a dated backup. The restore then checks the copy against the
 * record, keeps the present archive as a new dated backup, copies, flushes, hashes and adds a
 * journal entry. The tests compare the archive's bytes with those read before the first write, and
 * follow the backups, the journal and the cached hashes that writes, restores and status reports
 * share.
 */
#include "core/writes/restore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/error_words.h"

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/faulty_files.h"
#include "support/system_files.h"
#include "support/json_text.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::read_file;
using test::write_file;

// Starts each test with an untouched archive that has no recorded original; a test that needs one
// calls write_once first.
class RestoreTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the archive is written and read
  // before make_app runs on the folder.
  RestoreTest() : before(read_archive_after_layout()), app(game.make_app()) {}

  std::string read_archive_after_layout() {
    game.write_resident();
    return read_file(game.resident);
  }

  // Replaces container 1 with a shorter sound of 100 bytes. ASSERT_TRUE needs a function returning
  // void, and a failure leaves this helper only, not the test that called it.
  void write_once() { ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5))); }

  Result<RestoreReport> restore(Actor by = Actor::App) { return restore_archive(*app, Archive::Resident, by); }

  // Keeps the journal's order, which is newest first, so index 0 is the latest restore. Patch
  // entries from the writes are passed over, but they count towards the 100 entries read.
  std::vector<Entry> restores() const {
    std::vector<Entry> found;
    for (const auto& entry : app->journal.read(100)) {
      if (entry.kind == EntryKind::Restore) found.push_back(entry);
    }
    return found;
  }

  // The list is sorted newest first. front() needs a list that is not empty, so call this only
  // after a write or restore has made a backup.
  fs::path newest_backup() const {
    return platform::path_from_text(list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf").front());
  }

  // Keep these three in this order: filling before writes into game, and app is built on the
  // folder that results.
  test::GameFixture game;
  // The archive's bytes ahead of any write, which a successful restore must reproduce exactly.
  std::string before;
  std::unique_ptr<AppState> app;
};

TEST_F(RestoreTest, PutsTheOriginalBackAndProvesIt) {
  write_once();
  const std::string written = read_file(game.resident);
  auto report = restore();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(read_file(game.resident), before);
  // Taken after the restore, so this is the restore's own safety backup and not the one made by
  // write_once.
  const auto kept = newest_backup();
  EXPECT_EQ(restore_report_to_json(*report).dump(), R"({"archive":"RESIDENT.rpf","sha256":")" +
                                                        platform::sha256_hex(before) + R"(","verified":true,"kept":")" +
                                                        test::json_inner(kept) + R"("})");
  EXPECT_EQ(read_file(kept), written) << "the archive as the site left it is kept";
  EXPECT_EQ(archive_state(test::system_files(), app->backups_folder, app->archives, game.resident_file()),
            ArchiveState::Original);
  const auto journalled = restores();
  ASSERT_EQ(journalled.size(), 1u);
  // In the journal, backup names the original's copy that was put back, and kept names the safety
  // backup of what it replaced. No "was" key appears, because the archive was there.
  EXPECT_EQ(entry_to_json(journalled[0]).dump(),
            R"({"time":")" + journalled[0].time + R"(","kind":"restore","archive":"RESIDENT.rpf","backup":")" +
                test::json_inner(game.resident_copy()) + R"(","kept":")" + test::json_inner(kept) + R"(","by":"app"})");
}

// The second argument of awc_of_length runs from 1 to 6, giving each round other content, so a
// safety backup can be matched to its own round. Twelve backups are made in all, and pruning to
// ten drops the two oldest.
TEST_F(RestoreTest, EveryRestoreKeepsTheArchiveAsItWasAndPrunesAsAWriteDoes) {
  std::vector<std::string> kept;
  for (int round = 0; round < 6; ++round) {
    ASSERT_TRUE(
        replace_container(*app, Archive::Resident, 1, awc_of_length(100, static_cast<std::uint8_t>(round + 1))));
    const std::string written = read_file(game.resident);
    const auto report = restore();
    ASSERT_TRUE(report) << report.error().message;
    ASSERT_TRUE(report->safety_backup);
    EXPECT_EQ(read_file(platform::path_from_text(*report->safety_backup)), written);
    kept.push_back(*report->safety_backup);
  }
  const auto backups = list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf");
  EXPECT_EQ(backups.size(), BACKUPS_RETAINED) << "six writes and six restores, the ten newest kept";
  EXPECT_EQ(backups.front(), kept.back());
}

// The second restore finds the original already in place. It still succeeds and reports the hash,
// but adds no backup, so repeated restores cannot push older backups out.
TEST_F(RestoreTest, AnArchiveThatIsTheOriginalIsNeitherCopiedNorBackedUp) {
  write_once();
  ASSERT_TRUE(restore());
  const auto backups = list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf");
  const auto report = restore();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_FALSE(report->safety_backup);
  EXPECT_EQ(report->sha256, platform::sha256_hex(before));
  EXPECT_EQ(list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf"), backups);
}

TEST_F(RestoreTest, RestoresTwiceAndKeepsTheOriginalAndRecord) {
  write_once();
  ASSERT_TRUE(restore(Actor::App));
  ASSERT_TRUE(restore(Actor::Site));
  const auto journalled = restores();
  ASSERT_EQ(journalled.size(), 2u);
  // The site's restore came last, so it is read first.
  EXPECT_EQ(journalled[0].by, Actor::Site);
  EXPECT_EQ(journalled[1].by, Actor::App);
  EXPECT_EQ(read_file(game.resident_copy()), before);
  EXPECT_TRUE(find_record(test::system_files(), game.backups(), game.resident_file()));
  auto next = replace_container(*app, Archive::Resident, 1, awc_of_length(100, 5));
  ASSERT_TRUE(next);
  // The copy and record from the first write survive both restores, so the next write uses them
  // instead of taking a new original.
  EXPECT_FALSE(next->original_taken_now);
}

// Copies everything, then reports a failure, as a copy whose last step (cutting to length) fails.
class CopyFailingAtTheEnd : public platform::FileSystemWrapper {
 public:
  CopyFailingAtTheEnd() : FileSystemWrapper(std::make_shared<platform::SystemFileSystem>()) {}
  platform::SysResult<void> copy_file_replace(const platform::path& from, const platform::path& to) override {
    (void)FileSystemWrapper::copy_file_replace(from, to);
    // The bytes are already in place when this error is returned, so only a check of the archive's
    // content can show that the copy worked.
    return std::unexpected(std::make_error_code(std::errc::io_error));
  }
};

// Each search starts where the one before ended, so a flush or hash ahead of the copy does not
// count. If a step is absent, its search gives end() and so do the later ones, which lets the last
// check cover all three. The write goes through another app, so its calls are not in the list.
TEST_F(RestoreTest, FlushesTheArchiveBeforeVerifyingIt) {
  write_once();
  auto files = std::make_shared<test::FaultyFiles>();
  auto watched = game.make_app(std::nullopt, files);
  ASSERT_TRUE(restore_archive(*watched, Archive::Resident, Actor::App));
  const auto calls = files->call_names();
  const auto copy = std::ranges::find(calls, "copy_file_replace");
  const auto flush = std::find(copy, calls.end(), "sync");
  const auto hash = std::find(flush, calls.end(), "sha256_file_hex");
  EXPECT_NE(hash, calls.end()) << "the copy, then a flush of the archive, then its hash";
}

// The outcome is decided by the archive's hash, not by the error the copy call returned.
TEST_F(RestoreTest, ACopyThatFailsOnlyAfterCopyingEverythingIsNoFailure) {
  write_once();
  auto failing_at_end = game.make_app(std::nullopt, std::make_shared<CopyFailingAtTheEnd>());
  const auto report = restore_archive(*failing_at_end, Archive::Resident, Actor::App);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->verified);
  EXPECT_EQ(read_file(game.resident), before);
}

// No write has taken place, so there is no record to restore from. The refusal leaves the archive
// as it was and does not even create the journal file.
TEST_F(RestoreTest, RefusesWithoutAnOriginal) {
  EXPECT_EQ(restore().error(), errors::no_original());
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_FALSE(fs::exists(game.journal()));
}

// The record alone is not enough. The error names the path where the copy should be, and the
// changed archive stays untouched.
TEST_F(RestoreTest, RefusesWhenTheOriginalCopyIsGone) {
  write_once();
  const std::string changed = read_file(game.resident);
  fs::remove(game.resident_copy());
  auto report = restore();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), errors::original_missing(game.resident_copy().string()));
  EXPECT_NE(report.error().message.find(game.resident_copy().string()), std::string::npos);
  EXPECT_EQ(read_file(game.resident), changed);
  EXPECT_TRUE(restores().empty());
}

TEST_F(RestoreTest, RefusesATamperedOriginalAndLeavesTheArchive) {
  write_once();
  const std::string changed = read_file(game.resident);
  std::string tampered = before;
  // Flips the lowest bit of one byte. The length stays the same, so only the hash can give the
  // change away, and the error carries both the recorded hash and the one found.
  tampered[10] = static_cast<char>(tampered[10] ^ 1);
  write_file(game.resident_copy(), tampered);
  auto report = restore();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), errors::original_tampered(platform::sha256_hex(before), platform::sha256_hex(tampered)));
  EXPECT_EQ(read_file(game.resident), changed);
  EXPECT_TRUE(restores().empty());
}

// With no archive in place there is nothing to back up, so the list of backups must not grow. The
// journal entry says "missing" in was, which sets it apart from a restore over an existing
// archive.
TEST_F(RestoreTest, PutsADeletedArchiveBackFromItsOriginalAndSaysSo) {
  write_once();
  fs::remove(game.resident);
  // With RESIDENT.rpf gone, this file is what still marks the folder as a game; without it the
  // restore ends in NoGame.
  write_file(game.weapons, "keeps the folder a game folder");
  const auto backups = list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf");
  const auto report = restore();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_EQ(platform::sha256_hex(read_file(game.resident)), report->sha256);
  EXPECT_FALSE(report->safety_backup) << "nothing was there to keep";
  EXPECT_EQ(list_dated_backups(test::system_files(), game.backups(), "RESIDENT.rpf"), backups);
  const auto journalled = restores();
  ASSERT_EQ(journalled.size(), 1u);
  EXPECT_EQ(journalled[0].was, "missing");
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Original);
}

// Nothing of the program's was ever there to put back: the archive is simply missing.
TEST_F(RestoreTest, ADeletedArchiveTheProgramNeverWroteIsMissing) {
  // write_once is left out on purpose for this case: neither a copy nor a record exists, and the
  // error is archive_missing rather than no_original.
  fs::remove(game.resident);
  write_file(game.weapons, "keeps the folder a game folder");
  EXPECT_EQ(restore().error(), errors::archive_missing(game.resident));
  EXPECT_EQ(restore().error().facts, (Facts{{"path", platform::path_text(game.resident)}}));
  EXPECT_FALSE(fs::exists(game.resident));
  // A copy beside it that no record vouches for is not put back either; it is still no original of the program's.
  write_file(game.resident_copy(), before);
  // A copy without a record changes which error is given, but still puts nothing back.
  EXPECT_EQ(restore().error(), errors::no_original());
  EXPECT_FALSE(fs::exists(game.resident));
}

// The archive put back keeps the look it had: its modification time (and, where files have one, its mode).
TEST_F(RestoreTest, TheArchivePutBackKeepsTheTimeItHad) {
  write_once();
  // Nanoseconds since 1970, ending in 700 so that it is a whole number of 100 ns steps. Windows
  // file times count in such steps, which lets the comparison below be exact.
  const std::int64_t earlier = 1'600'000'000'123'456'700;
  ASSERT_TRUE(platform::set_modified_time(game.resident, earlier));
  ASSERT_TRUE(restore());
  EXPECT_EQ(read_file(game.resident), before);
  EXPECT_EQ(platform::file_stamp(game.resident).value().modified_ns, static_cast<std::uint64_t>(earlier));
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Original) << "no hash of before passes for now";
}

// The copy and the record are intact, yet with neither archive left the folder no longer counts as
// a game, and that is checked before anything is put back.
TEST_F(RestoreTest, RefusesADeletedArchiveWhenNoGameFolderIsLeft) {
  write_once();
  fs::remove(game.resident);
  EXPECT_EQ(restore().error().code, ErrorCode::NoGame);
  EXPECT_FALSE(fs::exists(game.resident));
}

// A folder under the archive's name counts as a missing archive, but unlike a deleted one it is
// not replaced from the original. It must still be there afterwards.
TEST_F(RestoreTest, RefusesAFolderInTheArchivesPlace) {
  write_once();
  fs::remove(game.resident);
  fs::create_directory(game.resident);
  write_file(game.weapons, "keeps the folder a game folder");
  EXPECT_EQ(restore().error().code, ErrorCode::ArchiveMissing);
  EXPECT_TRUE(fs::is_directory(game.resident));
}

TEST_F(RestoreTest, EmptiesTheHashCacheSoTheStatusIsNotStale) {
  write_once();
  // Saved so that the restored archive can be given the same time, which together with the equal
  // size makes it look unchanged to the cache.
  const auto changed_time = platform::file_stamp(game.resident).value().modified_ns;
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Changed);  // caches the changed hash
  ASSERT_TRUE(restore());
  // Same size always; the same time too, so only an emptied cache can tell.
  ASSERT_TRUE(platform::set_modified_time(game.resident, static_cast<std::int64_t>(changed_time)));
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Original);
}

// The counterpart of the test above: a restore that stops before touching the archive has no
// reason to drop the cached hash.
TEST_F(RestoreTest, AFailedRestoreKeepsTheHashCache) {
  write_once();
  const auto changed_time = platform::file_stamp(game.resident).value().modified_ns;
  // Fills the cache with the hash of the changed archive; without this call there would be nothing
  // for the failed restore to keep.
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Changed);
  fs::remove(game.resident_copy());
  ASSERT_FALSE(restore());
  // Put the original content back by hand under the cached size and time: the cache still speaks.
  write_file(game.resident, before);
  ASSERT_TRUE(platform::set_modified_time(game.resident, static_cast<std::int64_t>(changed_time)));
  // The original's bytes are on disk, so the answer Changed can only come from the hash cached
  // earlier.
  EXPECT_EQ(build_status(*app).archives[1].state, ArchiveState::Changed);
}

}  // namespace
}  // namespace klangbro
