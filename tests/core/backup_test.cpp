/*
 * Runs the code that keeps an archive's original copy, its dated backups and the records in
 * originals.json against real files in a temporary folder. The fixtures build on one another: the
 * base one lays out a game folder with one small archive, and the two derived ones add a backup
 * folder or a hash cache. A test puts the disk into some state, makes a call, then reads the disk
 * back, so results are checked by what lies there as well as by what was returned. Failures come
 * from real obstacles, such as a folder under a file's name, or from a file system wrapper that
 * interferes with chosen calls.
 */
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/error_words.h"

#include "support/game_fixture.h"
#include "core/base/time_format.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/faulty_files.h"
#include "support/system_files.h"
#include "support/json_text.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::Fault;
using test::read_file;
using test::TempFolder;
using test::write_file;

// Sorted because a directory iterator gives no fixed order and the callers compare whole lists.
// The iterator throws when the folder is missing, so a caller that expects an empty list also
// relies on the folder being there.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Lower-casing must reach beyond ASCII: the bytes C3 96 become C3 B6 and CE A3 become CF 83.
// Without it, two spellings of one path could yield two records.
TEST(ArchiveKey, LowerCasesThePathTextAndUsesBackslashes) {
  EXPECT_EQ(archive_key("/Games/GTAV/x64/audio/sfx/RESIDENT.rpf"), "\\games\\gtav\\x64\\audio\\sfx\\resident.rpf");
  EXPECT_EQ(archive_key(platform::path_from_text("/Spel/\xC3\x96VRIGT/\xCE\xA3/A.rpf")),
            "\\spel\\\xC3\xB6vrigt\\\xCF\x83\\a.rpf");  // Ö, Σ
}

// The suffix goes after ".rpf" and does not replace it, so archives that differ in extension alone
// would still get separate copies.
TEST(OriginalCopyPath, AddsTheSuffixToTheWholeFileName) {
  EXPECT_EQ(original_copy_path("/g/RESIDENT.rpf"), fs::path("/g/RESIDENT.rpf.klangbro-original"));
}

// "<stamp>-0<sequence>-RESIDENT.rpf", appended piece by piece: GCC 12 at -O3 misreads the bounds of a string
// made as "literal" + string.
std::string backup_name(std::string_view stamp, int sequence) {
  // The zero is fixed text, so the two-digit form holds for sequences 1 to 9: stamp
  // "20000101-000000" with 3 gives "20000101-000000-03-RESIDENT.rpf".
  std::string name(stamp);
  name.append("-0").append(std::to_string(sequence)).append("-RESIDENT.rpf");
  return name;
}

// The game folder and a 21-byte archive exist before each test, but the backups folder does not: a
// test that places files there has to create it first, and the calls under test have to cope
// without it.
class OriginalsTest : public ::testing::Test {
 protected:
  OriginalsTest() {
    fs::create_directories(game);
    write_file(archive, "the archive as it was");
  }
  // Members are initialised in the order they are declared, and the paths below are built from
  // this one and from each other, so the order must stay.
  TempFolder root;
  fs::path backups = root.path() / "local" / "backups";
  fs::path game = root.path() / "Game";
  fs::path archive = game / "RESIDENT.rpf";
  ArchiveFile resident{Archive::Resident, archive};
  fs::path copy = game / "RESIDENT.rpf.klangbro-original";
};

TEST_F(OriginalsTest, TakesACompleteCopyAndRecordsIt) {
  // The empty last argument stands for a records file with no records and no damage, as on a first
  // take.
  auto taken = take_original(test::system_files(), backups, resident, {});
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_FALSE(taken->adopted);
  EXPECT_EQ(read_file(copy), "the archive as it was");
  EXPECT_EQ(taken->record.path, copy.string());
  EXPECT_EQ(taken->record.sha256, platform::sha256_hex("the archive as it was"));
  EXPECT_EQ(taken->record.length, 21u);
  // A time such as "2025-03-01T09:05:07Z" has 20 characters.
  EXPECT_EQ(taken->record.taken_at.size(), 20u);
  // This looks the record up from disk again, so it shows that what was returned is also what was
  // saved.
  EXPECT_EQ(find_record(test::system_files(), backups, resident), taken->record);
  EXPECT_EQ(names_in(backups), std::vector<std::string>{"originals.json"});  // no temporary file left
  EXPECT_EQ(names_in(game), (std::vector<std::string>{"RESIDENT.rpf", "RESIDENT.rpf.klangbro-original"}));
}

TEST_F(OriginalsTest, WritesTheRecordsSortedWithTwoSpacesAndNoFinalLineFeed) {
  OriginalRecords others;
  // A key that sorts after the archive's own on both systems ("\\tmp\\..." and "c:\\users\\...").
  others["~z\\weapons_player.rpf"] = OriginalRecord{"/z/W.rpf.klangbro-original", "ab", "2025-03-01T09:05:07Z", 5};
  // No originals.json exists yet, so the foreign record can reach the new file only through this
  // argument: a take writes the records it is given plus its own. A caller that passes an
  // incomplete set would therefore lose the rest.
  auto taken = take_original(test::system_files(), backups, resident, RecordsFile{others, std::nullopt});
  ASSERT_TRUE(taken);
  const std::string key = nlohmann::json(archive_key(archive)).dump();  // backslashes escaped
  const auto& r = taken->record;
  // The whole text is compared, which fixes the order of the fields, the indentation and the
  // unquoted length. The path is escaped first because it holds backslashes on Windows.
  EXPECT_EQ(read_file(backups / "originals.json"),
            "{\n  " + key + ": {\n    \"path\": \"" + test::json_inner_text(r.path) + "\",\n    \"sha256\": \"" +
                r.sha256 + "\",\n    \"takenAt\": \"" + r.taken_at +
                "\",\n    \"length\": 21\n  },\n"
                "  \"~z\\\\weapons_player.rpf\": {\n    \"path\": \"/z/W.rpf.klangbro-original\",\n"
                "    \"sha256\": \"ab\",\n    \"takenAt\": \"2025-03-01T09:05:07Z\",\n    \"length\": 5\n  }\n}");
  EXPECT_EQ(load_records(test::system_files(), backups).size(), 2u);
}

TEST_F(OriginalsTest, AdoptsAnUnrecordedCopyInsteadOfOverwritingIt) {
  // Both texts are 41 bytes long, and that equal length is what lets the copy be adopted. The hash
  // in the record must come from the copy: the archive has already changed, so its own hash would
  // describe the wrong bytes.
  write_file(copy, "the only copy from before the first write");
  write_file(archive, "an archive changed since the first write!");  // as long as the copy
  auto taken = take_original(test::system_files(), backups, resident, {});
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->adopted);
  EXPECT_EQ(read_file(copy), "the only copy from before the first write");
  EXPECT_EQ(taken->record.sha256, platform::sha256_hex("the only copy from before the first write"));
  EXPECT_EQ(taken->record.length, 41u);
  EXPECT_EQ(find_record(test::system_files(), backups, resident), taken->record);
}

TEST_F(OriginalsTest, RefusesAnUnrecordedCopyOfAnotherLengthAndLeavesIt) {
  // 16 bytes against the archive's 21. Adopting this would record a fragment as the original, and
  // overwriting it could destroy the last older copy, so the take stops with both files untouched.
  write_file(copy, "the first 64 MiB");  // a piece of a copy, or a copy of an older version of the archive
  auto taken = take_original(test::system_files(), backups, resident, {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, "IO");
  EXPECT_EQ(taken.error().message, copy.string() +
                                       " is 16 bytes but the archive 21, so it is not taken for the "
                                       "archive's original; it was left as it is and nothing was written");
  EXPECT_EQ(read_file(copy), "the first 64 MiB");
  EXPECT_FALSE(fs::exists(backups / "originals.json"));
}

TEST_F(OriginalsTest, ReplacesAStaleTemporaryCopyAndTemporaryRecords) {
  // Leftovers of an interrupted run, under the final names plus ".tmp". They must neither block a
  // new take nor count as a finished copy, which is why the result is not marked as adopted.
  write_file(game / "RESIDENT.rpf.klangbro-original.tmp", "half a cop");
  fs::create_directories(backups);
  write_file(backups / "originals.json.tmp", "{\"half");
  auto taken = take_original(test::system_files(), backups, resident, {});
  ASSERT_TRUE(taken);
  EXPECT_FALSE(taken->adopted);
  EXPECT_EQ(read_file(copy), "the archive as it was");
  EXPECT_FALSE(fs::exists(game / "RESIDENT.rpf.klangbro-original.tmp"));
  EXPECT_EQ(names_in(backups), std::vector<std::string>{"originals.json"});
}

TEST_F(OriginalsTest, FailsWithoutACopyWhenTheTemporaryNameCannotBeCleared) {
  // A folder with something in it cannot be removed as a file can, so the temporary name stays
  // occupied. The take has to fail before anything appears under the final names.
  fs::create_directories(game / "RESIDENT.rpf.klangbro-original.tmp" / "inside");
  auto taken = take_original(test::system_files(), backups, resident, {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, "IO");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(backups / "originals.json"));
}

TEST_F(OriginalsTest, ReadsEveryRecordThatCanBeReadAndSaysWhatCouldNot) {
  // One complete record, from which the cases below are built. A record counts when all four
  // fields are there with the right type and the length is not negative.
  const std::string good = R"({"path":"p","sha256":"s","takenAt":"t","length":1})";
  struct Case {
    std::string text;
    std::size_t records;
    bool damaged;
  };
  // Text that does not parse, or whose top level is no object, yields nothing, even where a
  // complete record stands inside it. In an object that parses, a bad entry costs just itself: in
  // the fourth case "b" lacks its length, so "a" is still read and the damage is reported beside
  // it.
  const Case cases[] = {
      {"", 0, true},
      {"{\"a\":" + good, 0, true},
      {"[" + good + "]", 0, true},
      {"{\"a\":" + good + ",\"b\":{\"path\":\"p\",\"sha256\":\"s\",\"takenAt\":\"t\"}}", 1, true},
      {"{\"a\":{\"path\":\"p\",\"sha256\":\"s\",\"takenAt\":\"t\",\"length\":-1}}", 0, true},
      {"{\"a\":{\"path\":1,\"sha256\":\"s\",\"takenAt\":\"t\",\"length\":1}}", 0, true},
      {"{\"a\":" + good + ",\"b\":" + good + "}", 2, false},
  };
  fs::create_directories(backups);
  for (const auto& [text, records, damaged] : cases) {
    write_file(backups / "originals.json", text);
    // Damage is no error here: the call succeeds and carries the damage next to the records, so
    // that the caller can decide. load_records returns the same records without that notice.
    const auto read = read_records(test::system_files(), backups);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->records.size(), records) << text;
    EXPECT_EQ(read->damage.has_value(), damaged) << text;
    EXPECT_EQ(load_records(test::system_files(), backups).size(), records) << text;
  }
  // Cuts the closing brace off the good record to add a field the reader does not know. Such a
  // field is ignored and does not count against the record.
  write_file(backups / "originals.json", "{\"a\":" + good.substr(0, good.size() - 1) + ",\"other\":true}}");
  EXPECT_EQ(load_records(test::system_files(), backups).at("a"), (OriginalRecord{"p", "s", "t", 1}));
}

TEST_F(OriginalsTest, OnlyAMissingRecordsFileMeansNoRecords) {
  // Not even the backups folder exists at this point, which is the normal state before a first
  // write.
  auto absent = read_records(test::system_files(), backups);
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->records.empty());
  EXPECT_FALSE(absent->damage);
  // A failed read must not pass for an empty file, or the next save would replace the existing
  // records with the new one alone.
  fs::create_directories(backups / "originals.json");  // there, but it cannot be read
  auto unreadable = read_records(test::system_files(), backups);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "IO");
  EXPECT_NE(unreadable.error().message.find("originals.json"), std::string::npos) << unreadable.error().message;
}

// A damaged file is copied aside under a dated name that never replaces an earlier copy; the records that can
// be read stay, the take stops before any copy is made, and the next take adds its record to them.
TEST_F(OriginalsTest, KeepsDamagedRecordsAsideAndLosesNoReadableRecord) {
  // "~w" is complete and "~x" has a path and nothing else, so one record of two can be saved.
  const std::string kept = R"({"path":"/w/W.rpf.klangbro-original","sha256":"ab","takenAt":"t","length":5})";
  const std::string damaged = "{\"~w\":" + kept + ",\"~x\":{\"path\":\"half\"}}";
  fs::create_directories(backups);
  // The second round damages the file again, most likely within the same second, so the two copies
  // set aside compete for one dated name.
  for (int round = 1; round <= 2; ++round) {
    write_file(backups / "originals.json", damaged);
    // The damage travels inside the value that was read. It is what makes the take stop, so a
    // caller must pass on the whole result and not the records alone.
    auto taken =
        take_original(test::system_files(), backups, resident, read_records(test::system_files(), backups).value());
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, "IO");
    // The message names the entry that could not be read, so the user can look for it in the copy
    // set aside.
    EXPECT_NE(taken.error().message.find("~x"), std::string::npos) << taken.error().message;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(load_records(test::system_files(), backups).size(), 1u);
  }
  std::vector<std::string> aside;
  for (const auto& name : names_in(backups)) {
    if (name.starts_with("originals.json.damaged-")) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 2u);  // the second damage did not overwrite the first copy
  for (const auto& name : aside) EXPECT_EQ(read_file(backups / name), damaged);
  // The first copy of any second has sequence 01, whether both rounds fell into one second or not.
  EXPECT_TRUE(aside[0].ends_with("-01") || aside[1].ends_with("-01"));

  // Nothing repaired the file in between, so this success shows that the failed round itself left
  // originals.json with the readable record and no damage. The result holds "~w" and the new
  // record, while "~x" survives in the copies aside.
  auto taken =
      take_original(test::system_files(), backups, resident, read_records(test::system_files(), backups).value());
  ASSERT_TRUE(taken) << taken.error().message;
  const auto records = load_records(test::system_files(), backups);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at("~w").sha256, "ab");
}

// Backups lie in a subfolder named after the archive's file. It is not created here, so that a
// first backup has to make it.
class DatedBackupsTest : public OriginalsTest {
 protected:
  fs::path folder = backups / "RESIDENT.rpf";
};

TEST_F(DatedBackupsTest, NamesBackupsByStampAndSequence) {
  // The clock may tick during the test, so a stamp from before and one from after bound what the
  // names may carry. Stamps are 15 characters of fixed width, so comparing them as text compares
  // them in time.
  const std::string stamp_before = backup_stamp(platform::unix_seconds_now());
  auto first = make_dated_backup(test::system_files(), backups, archive);
  auto second = make_dated_backup(test::system_files(), backups, archive);
  const std::string stamp_after = backup_stamp(platform::unix_seconds_now());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(read_file(*first), "the archive as it was");
  const std::string a = first->filename().string(), b = second->filename().string();
  EXPECT_EQ(a.substr(15), "-01-RESIDENT.rpf");
  EXPECT_GE(a.substr(0, 15), stamp_before);
  EXPECT_LE(b.substr(0, 15), stamp_after);
  // Within one second the sequence tells the two apart; across a second both are the first of theirs.
  EXPECT_EQ(b.substr(15), a.substr(0, 15) == b.substr(0, 15) ? "-02-RESIDENT.rpf" : "-01-RESIDENT.rpf");
  // The list is newest first: the second backup leads, whether it won by its stamp or by its
  // sequence.
  EXPECT_EQ(list_dated_backups(test::system_files(), backups, "RESIDENT.rpf"),
            (std::vector<std::string>{second->string(), first->string()}));
}

TEST_F(DatedBackupsTest, ContinuesAfterTheLargestSequenceOfTheSecond) {
  fs::create_directories(folder);
  // If a second passes between reading the stamp and making the backup, the prepared names belong
  // to the wrong second and the round proves nothing, so it is tried again.
  for (;;) {  // a stamp that stays valid while the backup is made
    const std::string stamp = backup_stamp(platform::unix_seconds_now());
    write_file(folder / (stamp + "-07-RESIDENT.rpf"), "");
    // "x9" is no number and must not count as a sequence. With 07 as the largest, the next is 08:
    // the free numbers 01 to 06 are not filled, as that would sort a new backup before an older
    // one.
    write_file(folder / (stamp + "-x9-RESIDENT.rpf"), "");
    auto made = make_dated_backup(test::system_files(), backups, archive);
    ASSERT_TRUE(made);
    if (made->filename().string().substr(0, 15) != stamp) continue;
    EXPECT_EQ(made->filename().string(), stamp + "-08-RESIDENT.rpf");
    break;
  }
}

TEST_F(DatedBackupsTest, KeepsTheTenNewestBackupsReadOnlyOnesIncludedAndLeavesOtherFilesAlone) {
  fs::create_directories(folder / "a-folder-is-left-alone");
  // This name sorts before the stamps that begin with "2", so it would be the first to go if it
  // were taken for a backup.
  write_file(folder / "0-placed-by-hand", "");
  // Nine old backups and the one made below are ten, exactly the limit, so the first call prunes
  // nothing.
  for (int i = 1; i <= 9; ++i) write_file(folder / backup_name("20000101-000000", i), "");
  fs::permissions(folder / "0-placed-by-hand", fs::perms::owner_read, fs::perm_options::replace);
  // Windows refuses to delete a read-only file until that attribute is cleared, so the oldest
  // backup is made read-only to show that pruning copes with it.
  fs::permissions(folder / "20000101-000000-01-RESIDENT.rpf", fs::perms::owner_read, fs::perm_options::replace);

  auto made = make_dated_backup(test::system_files(), backups, archive);
  ASSERT_TRUE(made);
  const auto names = names_in(folder);
  EXPECT_EQ(names.size(), 12u);  // ten backups, the file placed by hand and the folder
  EXPECT_TRUE(fs::exists(folder / "0-placed-by-hand"))
      << "a file of another name is no backup: never counted or pruned";
  EXPECT_TRUE(fs::exists(folder / "20000101-000000-01-RESIDENT.rpf"));

  // The eleventh backup pushes out sequence 01, which leaves 02 as the oldest.
  ASSERT_TRUE(make_dated_backup(test::system_files(), backups, archive));
  EXPECT_FALSE(fs::exists(folder / "20000101-000000-01-RESIDENT.rpf"));
  EXPECT_TRUE(fs::exists(folder / "a-folder-is-left-alone"));
  EXPECT_TRUE(fs::exists(folder / "0-placed-by-hand"));
  EXPECT_EQ(list_dated_backups(test::system_files(), backups, "RESIDENT.rpf").size(), 10u);
  EXPECT_EQ(list_dated_backups(test::system_files(), backups, "RESIDENT.rpf").back(),
            (folder / "20000101-000000-02-RESIDENT.rpf").string());
}

TEST_F(DatedBackupsTest, NeverDeletesTheBackupJustMadeWhenOlderOnesCarryLaterStamps) {
  // Ten backups made while the clock ran ahead: their names sort after the one made now.
  fs::create_directories(folder);
  // Stamps 29991231-235910 to 29991231-235919. With the new one there are eleven, and keeping the
  // ten largest names would delete the new backup, since its name is the smallest. It has to be
  // exempt, so 235910 goes.
  for (int i = 10; i <= 19; ++i) write_file(folder / ("29991231-2359" + std::to_string(i) + "-01-RESIDENT.rpf"), "");

  auto made = make_dated_backup(test::system_files(), backups, archive);
  ASSERT_TRUE(made);
  EXPECT_EQ(read_file(*made), "the archive as it was");
  EXPECT_EQ(list_dated_backups(test::system_files(), backups, "RESIDENT.rpf").size(), 10u);
  EXPECT_FALSE(fs::exists(folder / "29991231-235910-01-RESIDENT.rpf"));  // the oldest of the others went
}

// Puts a file under the name a backup is about to be moved to, as a second program would at that moment.
class NameTakenAtMove : public platform::FileSystemWrapper {
 public:
  NameTakenAtMove() : FileSystemWrapper(std::make_shared<platform::SystemFileSystem>()) {}
  platform::SysResult<void> move_no_replace(const platform::path& from, const platform::path& to) override {
    // Interferes with the first move alone. If each move met a new rival, no name could ever be
    // won.
    if (taken.empty()) {
      taken = to;
      write_file(to, "another program's backup");
    }
    return FileSystemWrapper::move_no_replace(from, to);
  }
  // Empty until the first move, which makes it the flag for "not yet interfered" as well as the
  // name the test compares with.
  fs::path taken;
};

TEST_F(DatedBackupsTest, NeverMovesOntoABackupNameTakenMeanwhile) {
  NameTakenAtMove files;
  auto made = make_dated_backup(files, backups, archive);
  ASSERT_TRUE(made) << made.error().message;
  // The refused move must lead to another name, not to a failure. Two files in the folder also
  // mean that no temporary copy stayed behind.
  EXPECT_NE(*made, files.taken);
  EXPECT_EQ(read_file(*made), "the archive as it was");
  EXPECT_EQ(read_file(files.taken), "another program's backup");
  EXPECT_EQ(names_in(folder).size(), 2u);
}

TEST_F(DatedBackupsTest, AFailedBackupLeavesNoFile) {
  // One name per step of making a backup: the copy, reading its stamp, and the move to the final
  // name. A failure after the copy is the harder case, because a file already exists and must be
  // cleaned up.
  for (const char* call : {"copy_file_new_flushed", "file_stamp", "move_no_replace"}) {
    for (const Fault fault : {Fault::NoSpace, Fault::IoError}) {
      fs::remove_all(folder);
      // The call number is ignored, so whatever call bears this name fails, however often it is
      // tried.
      test::FaultyFiles files(
          [&](std::uint64_t, std::string_view name) { return name == call ? std::optional(fault) : std::nullopt; });
      auto made = make_dated_backup(files, backups, archive);
      ASSERT_FALSE(made) << call;
      EXPECT_EQ(made.error().code, "IO") << call;
      // Listing the folder throws if it does not exist, so this also relies on the folder being
      // made before the failing step.
      EXPECT_TRUE(names_in(folder).empty()) << call << ", " << test::fault_name(fault);
    }
  }
}

TEST_F(DatedBackupsTest, RemovesCopiesLeftUnfinishedAndNeverCountsThem) {
  fs::create_directories(folder);
  // Were this counted, there would be eleven backups with the new one and a complete one would be
  // pruned to make room for half a copy.
  write_file(folder / "20000101-000000-01-RESIDENT.rpf.tmp", "half a co");
  for (int i = 1; i <= 9; ++i) write_file(folder / backup_name("20000101-000001", i), "");
  auto made = make_dated_backup(test::system_files(), backups, archive);
  ASSERT_TRUE(made);
  EXPECT_FALSE(fs::exists(folder / "20000101-000000-01-RESIDENT.rpf.tmp"));
  EXPECT_EQ(names_in(folder).size(), 10u) << "nine older backups and the new one: none pruned";
}

TEST_F(DatedBackupsTest, FailsWhenTheFolderCannotBeMade) {
  // The parent must exist, so that the file placed under the folder's name is the sole obstacle.
  // Listing then gives an empty list instead of an error.
  fs::create_directories(backups);
  write_file(folder, "a file in the folder's place");
  auto made = make_dated_backup(test::system_files(), backups, archive);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "IO");
  EXPECT_TRUE(list_dated_backups(test::system_files(), backups, "RESIDENT.rpf").empty());
}

// One cache serves all the calls of a test, so a later call may answer from a hash that an earlier
// one stored.
class ArchiveStateTest : public OriginalsTest {
 protected:
  ArchiveCache cache;
};

TEST_F(ArchiveStateTest, FollowsTheRecordAndTheContent) {
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, {Archive::WeaponsPlayer, game / "WEAPONS_PLAYER.rpf"}),
            ArchiveState::Missing);
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, {Archive::Resident, game}),
            ArchiveState::Missing);  // a folder is not an archive
  // An archive with no record counts as untouched. From the take on, its hash is compared with the
  // recorded one.
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Untouched);
  ASSERT_TRUE(take_original(test::system_files(), backups, resident, {}));
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Original);
  // Also 21 bytes, so the size cannot give the change away: the new modified time has to make the
  // cached hash stale.
  write_file(archive, "the archive, changed!");
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Changed);
  fs::remove(archive);
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Missing);
  EXPECT_EQ(find_record(test::system_files(), backups, resident)->length, 21u);  // the record outlives the archive
}

TEST_F(ArchiveStateTest, DamagedRecordsMakeEveryArchiveUntouched) {
  ASSERT_TRUE(take_original(test::system_files(), backups, resident, {}));
  // No record can be read from this, and without one there is no hash to compare with, so the
  // archive looks as it did before the first write.
  write_file(backups / "originals.json", "{\"cut");
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Untouched);
}

TEST_F(ArchiveStateTest, TrustsTheCachedHashWhileSizeAndTimeStayUntilCleared) {
  ASSERT_TRUE(take_original(test::system_files(), backups, resident, {}));
  // This call fills the cache. Without it the next one would have to hash the changed file and
  // would notice the change.
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Original);
  const auto time = platform::file_stamp(archive).value().modified_ns;
  write_file(archive, "the archive as it wax");  // same size
  // Putting the old time back makes the rewritten file look the same by size and time. Such a
  // change stays hidden until the cache is cleared, so code that needs certainty has to clear it
  // first.
  ASSERT_TRUE(platform::set_modified_time(archive, static_cast<std::int64_t>(time)));
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Original);
  cache.clear();
  EXPECT_EQ(archive_state(test::system_files(), backups, cache, resident), ArchiveState::Changed);
}

}  // namespace
}  // namespace klangbro
