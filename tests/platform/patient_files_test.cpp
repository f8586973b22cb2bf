#include "platform/patient_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/scratch_folder.h"
#include "support/faulty_files.h"

namespace klangbro::platform {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::FaultyFiles;

// The refusal the double gives counts as transient, whatever the system (POSIX has none of its own).
bool transient_for_test(const std::error_code& error) { return error == test::in_use_error(); }

struct Patient {
  std::shared_ptr<FaultyFiles> files;
  std::vector<std::chrono::milliseconds> pauses;
  std::unique_ptr<PatientFiles> patient;
};

struct Refusal {
  std::string call;
  int times;
  Fault fault = Fault::InUse;
};

// Refuses the first `times` calls of each name listed with its fault; every other call passes.
std::unique_ptr<Patient> refusing(std::vector<Refusal> refusals) {
  auto made = std::make_unique<Patient>();
  auto left = std::make_shared<std::vector<Refusal>>(std::move(refusals));
  made->files = std::make_shared<FaultyFiles>([left](std::uint64_t, std::string_view name) {
    for (Refusal& refusal : *left) {
      if (refusal.call != name || refusal.times == 0) continue;
      --refusal.times;
      return std::optional(refusal.fault);
    }
    return std::optional<Fault>();
  });
  made->patient = std::make_unique<PatientFiles>(
      made->files, [raw = made.get()](std::chrono::milliseconds pause) { raw->pauses.push_back(pause); }, RetryPauses{},
      transient_for_test);
  return made;
}

std::unique_ptr<Patient> refusing(std::string_view call, int refusals, Fault fault = Fault::InUse) {
  return refusing({{std::string(call), refusals, fault}});
}

std::size_t calls_named(const FaultyFiles& files, std::string_view name) {
  const auto names = files.call_names();
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

std::chrono::milliseconds total(const std::vector<std::chrono::milliseconds>& pauses) {
  std::chrono::milliseconds sum{0};
  for (auto pause : pauses) sum += pause;
  return sum;
}

TEST(PatientFiles, TriesEachRefusedCallAgainUntilItPasses) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "settings.json.tmp", "new");
  test::put_file(scratch / "backup", "copy");
  test::put_file(scratch / "archive.rpf", "archive");
  using Act = std::function<SysResult<void>(PatientFiles&)>;
  const std::vector<std::pair<std::string, Act>> calls = {
      {"move_replace",
       [&](PatientFiles& f) { return f.move_replace(scratch / "settings.json.tmp", scratch / "settings.json"); }},
      {"move_no_replace", [&](PatientFiles& f) { return f.move_no_replace(scratch / "backup", scratch / "backup.2"); }},
      {"remove_file", [&](PatientFiles& f) { return f.remove_file(scratch / "backup.2"); }},
      {"write_whole_file", [&](PatientFiles& f) { return f.write_whole_file(scratch / "records.json", "{}", true); }},
      {"append_to_file", [&](PatientFiles& f) { return f.append_to_file(scratch / "log.jsonl", "{}\n"); }},
      {"copy_file_new_flushed",
       [&](PatientFiles& f) { return f.copy_file_new_flushed(scratch / "archive.rpf", scratch / "original"); }},
      {"copy_file_replace",
       [&](PatientFiles& f) { return f.copy_file_replace(scratch / "original", scratch / "archive.rpf"); }},
      {"open_read_write",
       [&](PatientFiles& f) -> SysResult<void> {
         auto opened = f.open_read_write(scratch / "archive.rpf");
         if (!opened) return std::unexpected(opened.error());
         return {};
       }},
  };
  for (const auto& [name, act] : calls) {
    SCOPED_TRACE(name);
    auto patient = refusing(name, 3);
    EXPECT_TRUE(act(*patient->patient).has_value());
    EXPECT_EQ(calls_named(*patient->files, name), 4u) << "three refusals, then the call that passed";
    EXPECT_EQ(patient->pauses, (std::vector{10ms, 20ms, 40ms}));
  }
  EXPECT_EQ(test::file_bytes(scratch / "settings.json"), "new");
  EXPECT_EQ(test::file_bytes(scratch / "log.jsonl"), "{}\n") << "a refused append wrote nothing twice";
}

TEST(PatientFiles, GivesTheRefusalBackAfterAboutTwoSecondsOfGrowingPauses) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "archive.rpf", "archive");
  auto patient = refusing("open_read_write", 1000);
  const auto opened = patient->patient->open_read_write(scratch / "archive.rpf");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), test::in_use_error()) << "the refusal as the system gave it";
  EXPECT_EQ(total(patient->pauses), 2000ms);
  for (std::size_t i = 1; i < patient->pauses.size() - 1; ++i) EXPECT_GE(patient->pauses[i], patient->pauses[i - 1]);
  EXPECT_EQ(patient->pauses.front(), 10ms);
  EXPECT_LE(*std::max_element(patient->pauses.begin(), patient->pauses.end()), 400ms);
  EXPECT_EQ(patient->files->calls(), patient->pauses.size() + 1);
}

TEST(PatientFiles, OtherFailuresAndOtherCallsAreNotTriedAgain) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "settings.json.tmp", "new");
  auto no_space = refusing("move_replace", 1, Fault::NoSpace);
  EXPECT_FALSE(no_space->patient->move_replace(scratch / "settings.json.tmp", scratch / "settings.json").has_value());
  EXPECT_EQ(no_space->files->calls(), 1u);
  EXPECT_TRUE(no_space->pauses.empty());

  test::put_file(scratch / "archive.rpf", "archive");
  auto reading = refusing("open_read", 1);
  EXPECT_FALSE(reading->patient->open_read(scratch / "archive.rpf").has_value()) << "reads are not the scanner's";
  EXPECT_TRUE(reading->pauses.empty());
}

// Windows refuses a new copy's flush when a scanner opened the file the moment it was written, and may refuse
// the copy's removal of itself as well: the half then stays under the name that the next try needs.
TEST(PatientFiles, ANewCopyRefusedAfterItWroteIsMadeAgainAsAWhole) {
  const test::ScratchFolder scratch;
  const std::string archive = test::patterned_bytes(100000);
  test::put_file(scratch / "archive.rpf", archive);
  const Refusal at_flush{"copy_file_new_flushed", 1, Fault::InUseAfterWriting};
  struct Case {
    std::string name;
    std::vector<Refusal> refusals;
  };
  const std::vector<Case> cases = {
      {"the flush refused once", {at_flush}},
      {"the flush refused three times", {{"copy_file_new_flushed", 3, Fault::InUseAfterWriting}}},
      {"the flush and then the removal of the half refused", {at_flush, {"remove_file", 2}}},
      {"refused before writing, then after", {{"copy_file_new_flushed", 1}, at_flush}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto copy = scratch / ("original." + std::to_string(++number));
    auto patient = refusing(c.refusals);
    const auto copied = patient->patient->copy_file_new_flushed(scratch / "archive.rpf", copy);
    ASSERT_TRUE(copied.has_value()) << copied.error().message();
    EXPECT_EQ(test::file_bytes(copy), archive) << "the whole archive, not a half";
    EXPECT_LT(total(patient->pauses), 2000ms);
  }
}

// A copy that fails for good (a full disk) is not tried again, but the half it could not remove goes.
TEST(PatientFiles, ANewCopyThatFailsLeavesNoHalfWhenItsRemovalIsRefusedForAMoment) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "archive.rpf", test::patterned_bytes(100000));
  auto patient = refusing({{"copy_file_new_flushed", 1, Fault::NoSpaceAfterWriting}, {"remove_file", 2}});
  const auto copied = patient->patient->copy_file_new_flushed(scratch / "archive.rpf", scratch / "original");
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(), std::errc::no_space_on_device);
  EXPECT_FALSE(std::filesystem::exists(scratch / "original")) << "the half-made copy stayed behind";
  EXPECT_EQ(calls_named(*patient->files, "copy_file_new_flushed"), 1u);
  EXPECT_EQ(patient->pauses, (std::vector{10ms, 20ms}));
}

TEST(PatientFiles, ANewCopyNeverRemovesAFileThatWasThereBefore) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "archive.rpf", "archive");
  test::put_file(scratch / "backup", "the player's");
  auto patient = refusing("copy_file_new_flushed", 0);
  const auto copied = patient->patient->copy_file_new_flushed(scratch / "archive.rpf", scratch / "backup");
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(), std::errc::file_exists) << copied.error().message();
  EXPECT_EQ(test::file_bytes(scratch / "backup"), "the player's");
  EXPECT_TRUE(patient->pauses.empty());
}

TEST(PatientFiles, ANewCopyWhoseHalfStaysHeldGivesTheRefusalBackInTime) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "archive.rpf", "archive");
  auto patient = refusing({{"copy_file_new_flushed", 1, Fault::InUseAfterWriting}, {"remove_file", 1000}});
  const auto copied = patient->patient->copy_file_new_flushed(scratch / "archive.rpf", scratch / "original");
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(), test::in_use_error());
  EXPECT_EQ(total(patient->pauses), 2000ms);
  EXPECT_EQ(calls_named(*patient->files, "copy_file_new_flushed"), 1u) << "never copied over its own half";
}

#ifndef _WIN32
TEST(PatientFiles, POSIXHasNoTransientRefusals) {
  EXPECT_FALSE(is_transient_refusal(std::error_code(EBUSY, std::system_category())));
  EXPECT_FALSE(is_transient_refusal(std::error_code(EACCES, std::system_category())));
}
#endif

}  // namespace
}  // namespace klangbro::platform
