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

// Refuses the first `refusals` calls named `call` as a file in use; every other call passes.
std::unique_ptr<Patient> refusing(std::string_view call, int refusals, Fault fault = Fault::InUse) {
  auto made = std::make_unique<Patient>();
  auto left = std::make_shared<int>(refusals);
  made->files =
      std::make_shared<FaultyFiles>([call = std::string(call), left, fault](std::uint64_t, std::string_view name) {
        if (name != call || *left == 0) return std::optional<Fault>();
        --*left;
        return std::optional(fault);
      });
  made->patient = std::make_unique<PatientFiles>(
      made->files, [raw = made.get()](std::chrono::milliseconds pause) { raw->pauses.push_back(pause); }, RetryPauses{},
      transient_for_test);
  return made;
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
    EXPECT_EQ(patient->files->calls(), 4u) << "three refusals, then the call that passed";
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

#ifndef _WIN32
TEST(PatientFiles, POSIXHasNoTransientRefusals) {
  EXPECT_FALSE(is_transient_refusal(std::error_code(EBUSY, std::system_category())));
  EXPECT_FALSE(is_transient_refusal(std::error_code(EACCES, std::system_category())));
}
#endif

}  // namespace
}  // namespace klangbro::platform
