// Windows' transient refusals for real, under Wine: another process holds a file without sharing it, as a
// virus scanner or the running game would, and the program's file system waits for it or gives up.
#include "platform/patient_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/scratch_folder.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

using namespace std::chrono_literals;

TEST(TransientRefusals, AreSharingViolationsAndAccessDeniedOnly) {
  EXPECT_TRUE(is_transient_refusal(std::error_code(ERROR_SHARING_VIOLATION, windows::win32_category())));
  EXPECT_TRUE(is_transient_refusal(std::error_code(ERROR_ACCESS_DENIED, windows::win32_category())));
  EXPECT_FALSE(is_transient_refusal(std::error_code(ERROR_LOCK_VIOLATION, windows::win32_category())));
  EXPECT_FALSE(is_transient_refusal(std::error_code(ERROR_FILE_NOT_FOUND, windows::win32_category())));
  EXPECT_FALSE(is_transient_refusal(std::error_code(ERROR_ACCESS_DENIED, std::system_category())));
}

// A file_holder process (beside this test program) that holds the file for the given time.
class Holder {
 public:
  Holder(const std::filesystem::path& file, std::chrono::milliseconds time) {
    wchar_t self[MAX_PATH]{};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring program = (std::filesystem::path(self).parent_path() / "file_holder.exe").wstring();
    std::wstring command = L"\"" + program + L"\" \"" + file.wstring() + L"\" " + std::to_wstring(time.count());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_);
    std::filesystem::path marker = file;
    marker += ".held";
    for (int tries = 0; started_ && tries < 200 && !std::filesystem::exists(marker); ++tries) Sleep(50);
    holding_ = std::filesystem::exists(marker);
  }
  ~Holder() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool holding() const { return holding_; }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  bool holding_ = false;
};

struct Waited {
  std::chrono::milliseconds total{0};
};

PatientFiles patient_files(Waited& waited) {
  return PatientFiles(std::make_shared<SystemFileSystem>(), [&waited](std::chrono::milliseconds pause) {
    waited.total += pause;
    PatientFiles::sleep(pause);
  });
}

TEST(PatientFilesUnderWine, AMoveWaitsForAFileHeldForAMoment) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "settings.json.tmp", "new");
  test::put_file(scratch / "settings.json", "old");
  const Holder holder(scratch / "settings.json.tmp", 300ms);
  ASSERT_TRUE(holder.holding());
  Waited waited;
  auto files = patient_files(waited);
  ASSERT_TRUE(files.move_replace(scratch / "settings.json.tmp", scratch / "settings.json").has_value());
  EXPECT_GT(waited.total, 0ms) << "the first move was refused";
  EXPECT_LT(waited.total, 2000ms);
  EXPECT_EQ(test::file_bytes(scratch / "settings.json"), "new");
}

// A new copy as a scanner meets it: the scanner opens the file the moment the copy has written it, so the
// system refuses the copy's flush and then its removal of the half-made file, and lets go a moment later.
// The copy's own steps are the system's; only the moment of the scan is chosen here, since no test can
// time a real scanner between the system's copy and its flush.
class ScannedOnceAfterCopying final : public FileSystemWrapper {
 public:
  ScannedOnceAfterCopying() : FileSystemWrapper(std::make_shared<SystemFileSystem>()) {}

  SysResult<void> copy_file_new_flushed(const path& from, const path& to) override {
    auto copied = FileSystemWrapper::copy_file_new_flushed(from, to);
    if (!copied || scanner) return copied;
    scanner = std::make_unique<Holder>(to, 500ms);
    auto flushed = target().open_read_write(to);
    if (flushed) return {};
    removal_refused = !target().remove_file(to).has_value();
    return std::unexpected(flushed.error());
  }

  std::unique_ptr<Holder> scanner;
  bool removal_refused = false;
};

TEST(PatientFilesUnderWine, ANewCopyWhoseFlushAndCleanUpAreRefusedForAMomentIsMadeAgainWhole) {
  const test::ScratchFolder scratch;
  const std::string archive = test::patterned_bytes(300000);
  test::put_file(scratch / "archive.rpf", archive);
  const auto scanned = std::make_shared<ScannedOnceAfterCopying>();
  Waited waited;
  PatientFiles files(scanned, [&waited](std::chrono::milliseconds pause) {
    waited.total += pause;
    PatientFiles::sleep(pause);
  });
  const auto copied = files.copy_file_new_flushed(scratch / "archive.rpf", scratch / "original");
  ASSERT_TRUE(scanned->scanner && scanned->scanner->holding());
  EXPECT_TRUE(scanned->removal_refused) << "the half-made copy stayed behind";
  ASSERT_TRUE(copied.has_value()) << copied.error().message();
  EXPECT_GT(waited.total, 0ms);
  EXPECT_LT(waited.total, 2000ms);
  EXPECT_EQ(test::file_bytes(scratch / "original"), archive);
}

TEST(PatientFilesUnderWine, AnArchiveTheGameHoldsStillEndsWithIsTheGameRunning) {
  const test::ScratchFolder scratch;
  test::put_file(scratch / "archive.rpf", "archive");
  const Holder game(scratch / "archive.rpf", 60s);
  ASSERT_TRUE(game.holding());
  Waited waited;
  auto files = patient_files(waited);
  const auto opened = files.open_read_write(scratch / "archive.rpf");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(waited.total, 2000ms);
  EXPECT_NE(opened.error().message().find("is the game running?"), std::string::npos) << opened.error().message();
}

}  // namespace
}  // namespace klangbro::platform
