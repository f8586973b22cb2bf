// Every file call of a first write, a later write and a restore, failed in turn with "no space", with
// "I/O error", or stopped there as by a crash. Whatever happens, the archive holds the old bytes, the new
// bytes, or bytes that the program's own restore puts back to the original; no partial file lies under a
// final name; the records hold; and the program (started again) can still write and restore.
#include <gtest/gtest.h>

#include "support/error_words.h"

#include <atomic>
#include <cstdio>
#include <map>

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/records/original_records.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "core/writes/restore.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/faulty_files.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::awc_of_length;
using test::Fault;
using test::FaultyFiles;
using test::read_file;

enum class Operation { FirstWrite, LaterWrite, Restore };

std::string_view operation_name(Operation operation) {
  switch (operation) {
    case Operation::FirstWrite: return "first write";
    case Operation::LaterWrite: return "later write";
    case Operation::Restore: break;
  }
  return "restore";
}

struct Answer {
  bool ok = false;
  CoreError error;
};

// What the archive holds after a faulty run.
enum class Left { OldBytes, NewBytes, Restorable };

// One game with RESIDENT.rpf, brought to the state before the operation: untouched for the first write,
// written once for the later write and the restore.
class Scene {
 public:
  explicit Scene(Operation operation) : operation_(operation) {
    const test::ResidentLayout layout = game_.write_resident();
    original_ = read_file(game_.resident);
    if (operation != Operation::FirstWrite) {
      auto app = game_.make_app();
      prepared_ = replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)).has_value();
    }
    before_ = read_file(game_.resident);
    new_bytes_ = operation == Operation::Restore ? original_ : written_over(before_, layout.last_offset);
  }

  bool prepared() const { return prepared_; }
  const std::string& before() const { return before_; }
  const std::string& original() const { return original_; }

  Left left() const {
    const std::string now = read_file(game_.resident);
    if (now == new_bytes_) return Left::NewBytes;
    return now == before_ ? Left::OldBytes : Left::Restorable;
  }

  Answer run(std::shared_ptr<platform::FileSystem> files) {
    auto app = game_.make_app(std::nullopt, std::move(files));
    if (operation_ == Operation::Restore) return answer_of(restore_archive(*app, Archive::Resident, Actor::App));
    return answer_of(replace_container(*app, Archive::Resident, 2, replacement()));
  }

  // No file under a final name holds anything but a whole archive of a state that existed, and every record
  // names a copy that hashes as recorded.
  void expect_no_partial_files(const std::string& where) const {
    const fs::path folder = game_.backups() / "RESIDENT.rpf";
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!is_backup_name(name, "RESIDENT.rpf")) continue;
        const std::string bytes = read_file(entry.path());
        EXPECT_TRUE(bytes == before_ || bytes == original_) << where << ": backup " << name << " is partial";
      }
    }
    if (fs::exists(game_.resident_copy())) {
      EXPECT_EQ(read_file(game_.resident_copy()), original_) << where << ": the original copy";
    }
    const auto records_file = game_.backups() / "originals.json";
    if (!fs::exists(records_file)) return;
    const auto records = load_records(test::system_files(), game_.backups());
    EXPECT_FALSE(records.empty()) << where << ": originals.json does not read";
    for (const auto& [key, record] : records) {
      EXPECT_EQ(platform::sha256_hex(read_file(platform::path_from_text(record.path))), record.sha256) << where;
      EXPECT_EQ(record.length, original_.size()) << where;
    }
  }

  // The program started again on the same folders writes and restores as ever.
  void expect_later_write_and_restore(const std::string& where) const {
    auto app = game_.make_app();
    const auto written = replace_container(*app, Archive::Resident, 1, awc_of_length(1000, 11));
    EXPECT_TRUE(written) << where << ": later write: " << written.error().message;
    const auto restored = restore_archive(*app, Archive::Resident, Actor::App);
    EXPECT_TRUE(restored) << where << ": later restore: " << restored.error().message;
    EXPECT_EQ(read_file(game_.resident), original_) << where << ": not restored to the original bytes";
  }

 private:
  static std::vector<std::byte> replacement() { return awc_of_length(4000, 9); }

  // The archive after a complete write: the last container (5000 bytes) holds the replacement, then zeros.
  static std::string written_over(std::string archive, std::uint64_t offset) {
    const auto bytes = replacement();
    archive.replace(static_cast<std::size_t>(offset), bytes.size(), reinterpret_cast<const char*>(bytes.data()),
                    bytes.size());
    archive.replace(static_cast<std::size_t>(offset) + bytes.size(), 5000 - bytes.size(),
                    std::string(5000 - bytes.size(), '\0'));
    return archive;
  }

  template <class Report>
  static Answer answer_of(const Result<Report>& result) {
    return result ? Answer{true, {}} : Answer{false, result.error()};
  }

  Operation operation_;
  test::GameFixture game_;
  std::string original_;
  std::string before_;
  std::string new_bytes_;
  bool prepared_ = true;
};

struct Tally {
  std::map<Left, int> left;
  std::uint64_t calls = 0;
};

// The answer must say what the archive holds: success only with the new bytes, a failure only with the old
// ones, unless it says the archive may be partly changed.
void expect_answer_matches_archive(Operation operation, const Answer& answer, Left left, const std::string& where) {
  if (answer.ok) {
    EXPECT_EQ(left, Left::NewBytes) << where << ": success reported, but the archive does not hold the new bytes";
    return;
  }
  if (left == Left::OldBytes) return;
  if (operation == Operation::Restore) {
    if (left == Left::NewBytes) return;  // put back, but a later step (flush, hash) failed and says so
    EXPECT_NE(answer.error.message.find("partly overwritten"), std::string::npos)
        << where << ": " << answer.error.code << " " << answer.error.message;
    return;
  }
  EXPECT_EQ(answer.error.code, "PARTLY_WRITTEN") << where << ": reported as not written: " << answer.error.message;
}

Tally run_table(Operation operation, Fault fault) {
  Tally tally;
  {
    Scene clean(operation);
    auto counting = std::make_shared<FaultyFiles>();
    const Answer answer = clean.run(counting);
    EXPECT_TRUE(clean.prepared() && answer.ok) << answer.error.message;
    tally.calls = counting->calls();
  }
  for (std::uint64_t call = 1; call <= tally.calls; ++call) {
    Scene scene(operation);
    auto files = FaultyFiles::failing_call(call, fault);
    const Answer answer = scene.run(files);
    const std::string where = std::string(operation_name(operation)) + ", " + std::string(fault_name(fault)) +
                              " at call " + std::to_string(call) + " (" + files->call_names()[call - 1] + ")";
    const Left left = scene.left();
    if (fault != Fault::Crash) expect_answer_matches_archive(operation, answer, left, where);
    ++tally.left[left];
    scene.expect_no_partial_files(where);
    scene.expect_later_write_and_restore(where);
  }
  return tally;
}

class FaultTable : public ::testing::TestWithParam<std::tuple<Operation, Fault>> {};

TEST_P(FaultTable, LeavesOldNewOrRestorableBytesAndWorkingRecords) {
  const auto [operation, fault] = GetParam();
  const Tally tally = run_table(operation, fault);
  EXPECT_GT(tally.calls, 10u);
  const auto count = [&](Left left) { return tally.left.contains(left) ? tally.left.at(left) : 0; };
  std::printf("%-11s %-9s: %2llu calls; archive left with old bytes %2d, new bytes %2d, restorable %2d\n",
              std::string(operation_name(operation)).c_str(), std::string(fault_name(fault)).c_str(),
              static_cast<unsigned long long>(tally.calls), count(Left::OldBytes), count(Left::NewBytes),
              count(Left::Restorable));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultTable,
                         ::testing::Combine(::testing::Values(Operation::FirstWrite, Operation::LaterWrite,
                                                              Operation::Restore),
                                            ::testing::Values(Fault::NoSpace, Fault::IoError, Fault::Crash)));

// The records of both archives must outlive a read of originals.json that fails: a write that cannot read
// them fails, instead of rewriting the file with its own archive's record alone.
class FailsFirstRecordsRead final : public platform::FileSystemWrapper {
 public:
  FailsFirstRecordsRead() : FileSystemWrapper(std::make_shared<platform::SystemFileSystem>()) {}
  platform::SysResult<std::string> read_whole_file(const platform::path& file) override {
    if (file.filename() == "originals.json" && !failed_.exchange(true)) {
      return std::unexpected(std::error_code(EIO, std::system_category()));
    }
    return FileSystemWrapper::read_whole_file(file);
  }

 private:
  std::atomic<bool> failed_{false};
};

TEST(FaultTableRecords, AFailedReadOfTheRecordsKeepsEveryArchivesRecord) {
  test::GameFixture game;
  game.write_resident();
  fs::copy_file(game.resident, game.weapons);
  {
    auto app = game.make_app();
    ASSERT_TRUE(replace_container(*app, Archive::WeaponsPlayer, 1, awc_of_length(1200, 5)));
    ASSERT_TRUE(replace_container(*app, Archive::Resident, 1, awc_of_length(1200, 5)));
  }
  const auto recorded = load_records(test::system_files(), game.backups());
  ASSERT_EQ(recorded.size(), 2u);
  const std::string archive_before = read_file(game.resident);

  auto app = game.make_app(std::nullopt, std::make_shared<FailsFirstRecordsRead>());
  const auto failed = replace_container(*app, Archive::Resident, 2, awc_of_length(4000, 9));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "IO");
  EXPECT_NE(failed.error().message.find("originals.json"), std::string::npos) << failed.error().message;
  EXPECT_EQ(read_file(game.resident), archive_before);
  EXPECT_EQ(load_records(test::system_files(), game.backups()), recorded);

  const auto written = replace_container(*app, Archive::Resident, 2, awc_of_length(4000, 9));
  ASSERT_TRUE(written) << written.error().message;
  const auto after = load_records(test::system_files(), game.backups());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at(archive_key(game.weapons)), recorded.at(archive_key(game.weapons)));
}

}  // namespace
}  // namespace klangbro
