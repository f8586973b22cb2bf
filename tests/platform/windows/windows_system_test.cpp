// The Windows side of the system interfaces: known folders, Explorer, files held by another program, and
// read-only files.
#include "platform/windows/win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

namespace fs = std::filesystem;

TEST(KnownFolders, AreAbsoluteExistingFoldersOfTheUser) {
  for (const auto& folder : {roaming_app_data_folder(), local_app_data_folder()}) {
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute()) << path_text(*folder);
    EXPECT_TRUE(fs::is_directory(*folder)) << path_text(*folder);
  }
  EXPECT_NE(roaming_app_data_folder().value(), local_app_data_folder().value());
}

// Points the stand-in Explorer (built beside this program) at a record file for one test.
class StandInRecord {
 public:
  explicit StandInRecord(fs::path file) : file_(std::move(file)) {
    ::SetEnvironmentVariableW(L"KLANGBRO_STAND_IN_RECORD", file_.c_str());
  }
  ~StandInRecord() { ::SetEnvironmentVariableW(L"KLANGBRO_STAND_IN_RECORD", nullptr); }
  StandInRecord(const StandInRecord&) = delete;
  StandInRecord& operator=(const StandInRecord&) = delete;

  // The stand-in creates its record before it writes it: a record counts once it holds a whole line.
  std::string wait() const {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(file_)) {
        text = test::file_bytes(file_);
        if (text.ends_with('\n')) return text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

 private:
  fs::path file_;
};

TEST(OpenFileManager, StartsExplorerWithThePathAsItsOneArgument) {
  test::ScratchFolder folder;
  const fs::path shown = folder.path() / path_from_text("Grand Theft Auto V & sp\xC3\xA9l %PATH% ^x");
  fs::create_directory(shown);
  StandInRecord record(folder / "args");
  ASSERT_TRUE(open_file_manager(shown).has_value());
  EXPECT_EQ(record.wait(), path_text(shown) + "\n");
}

TEST(OpenFileManager, KeepsATrailingBackslashInsideItsArgument) {
  test::ScratchFolder folder;
  StandInRecord record(folder / "args");
  const std::string shown = path_text(folder.path()) + "\\";
  ASSERT_TRUE(open_file_manager(path_from_text(shown)).has_value());
  EXPECT_EQ(record.wait(), shown + "\n");
}

TEST(OpenFileManager, MakesARelativePathAbsolute) {
  test::ScratchFolder folder;
  StandInRecord record(folder / "args");
  ASSERT_TRUE(open_file_manager("sfx").has_value());
  EXPECT_EQ(record.wait(), path_text(fs::current_path() / "sfx") + "\n");
}

TEST(OpenInBrowser, RefusesEverySchemeButHttps) {
  for (const char* refused : {"--help", "file:///C:/Windows/win.ini", "javascript:alert(1)", "http://klangbro.se/"})
    EXPECT_FALSE(open_in_browser(refused).has_value()) << refused;
}

// The running game holds its archives open without sharing them for writing.
TEST(File, AFileHeldByAnotherProgramGivesAClearFailure) {
  test::ScratchFolder folder;
  test::put_file(folder / "RESIDENT.rpf", "archive");
  windows::Handle held(::CreateFileW((folder / "RESIDENT.rpf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
  const auto opened = File::open_read_write(folder / "RESIDENT.rpf");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), std::errc::device_or_resource_busy);
  EXPECT_NE(opened.error().message().find("in use by another program"), std::string::npos);
  EXPECT_TRUE(File::open_read(folder / "RESIDENT.rpf").has_value()) << "reading is still shared";
}

TEST(RemoveFile, ClearsTheReadOnlyAttributeFirst) {
  test::ScratchFolder folder;
  const fs::path file = folder / "backup.rpf";
  test::put_file(file, "x");
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(remove_file(file).has_value());
  EXPECT_FALSE(platform::exists(file));
}

TEST(SystemErrors, DescribeThemselvesInLowerCaseWithoutAFullStop) {
  const std::string described = std::error_code(ERROR_FILE_NOT_FOUND, windows::win32_category()).message();
  ASSERT_FALSE(described.empty());
  EXPECT_FALSE(described.front() >= 'A' && described.front() <= 'Z') << described;
  EXPECT_NE(described.back(), '.');
  EXPECT_NE(described.back(), '\n');
  EXPECT_EQ(std::error_code(ERROR_FILE_NOT_FOUND, windows::win32_category()), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace klangbro::platform
