// The runtime found without WebView2Loader.dll, under Wine: the stand-in runtime is placed in version folders
// as EmbeddedBrowserWebView.dll, the registry of the test's Wine prefix advertises them as Edge's updater
// would, and the program's own search and start of the environment are checked against what the stand-in
// recorded. No WebView2Loader.dll is beside this test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "shell/runtime_search.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/runtime_loader.h"
#include "support/registry_keys.h"

namespace klangbro::shell::windows {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t STABLE[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t BETA[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t DEV[] = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr wchar_t CANARY[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";

// Edge's updater is a 32-bit program: its machine-wide keys land in the 32-bit view.
std::wstring machine_key(const wchar_t* guid) {
  return std::wstring(L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\") + guid;
}
std::wstring user_key(const wchar_t* guid) {
  return std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + guid;
}

fs::path from_environment(const char* name) {
  const char* value = std::getenv(name);
  std::string text = value ? value : "";
  // ctest hands over Linux paths; Wine's Z: drive is the Linux root.
  if (!text.empty() && text.front() == '/') text = "Z:" + text;
  return fs::path(test::wide(text));
}

fs::path program_folder() {
  wchar_t name[MAX_PATH]{};
  GetModuleFileNameW(nullptr, name, MAX_PATH);
  return fs::path(name).parent_path();
}

template <class Result>
Result driver(HMODULE module, const char* name) {
  const auto function = reinterpret_cast<Result (*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function ? function() : Result{};
}

struct Started {
  HRESULT result = E_PENDING;
  bool environment = false;
};

// Starts the environment and runs this thread's messages until the runtime answers.
Started start(const RuntimeLoader& loader) {
  const auto started = std::make_shared<Started>();
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [started](HRESULT result, ICoreWebView2Environment* environment) {
        started->result = result;
        started->environment = environment != nullptr;
        return S_OK;
      });
  const HRESULT called = start_environment(loader, L"C:\\users\\player\\WebView2 data", handler.Get());
  if (FAILED(called)) return {called, false};
  for (int tries = 0; tries < 200 && started->result == E_PENDING; ++tries) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  return *started;
}

class RuntimeWithoutLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in_ = from_environment("KLANGBRO_STAND_IN_RUNTIME");
    without_entry_ = from_environment("KLANGBRO_LIBRARY_WITHOUT_ENTRY");
    ASSERT_TRUE(fs::is_regular_file(stand_in_)) << stand_in_;
    ASSERT_FALSE(fs::exists(program_folder() / "WebView2Loader.dll"));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder of this test's own: each copy of the stand-in is a library of its own, with its own record.
    scratch_ = program_folder() / "runtime_search" / test->name();
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
  }
  void TearDown() override { SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr); }

  // A runtime's version folder as its installer leaves it: the browser and EBWebView\x64's library.
  fs::path runtime_folder(const fs::path& name, const fs::path& library) {
    const fs::path folder = scratch_ / name;
    fs::create_directories(folder / "EBWebView" / "x64");
    fs::copy_file(library, folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    std::ofstream(folder / "msedgewebview2.exe") << "browser";
    return folder;
  }
  fs::path runtime_folder(const fs::path& name) { return runtime_folder(name, stand_in_); }

  void advertise(HKEY hive, const std::wstring& key, const std::wstring& folder) {
    ASSERT_TRUE(registry_.put(hive, key, L"EBWebView", REG_SZ, folder));
  }

  fs::path stand_in_;
  fs::path without_entry_;
  fs::path scratch_;
  test::RegistryKeys registry_;
};

// A table: what the registry and the environment say, and which folder's library must be used.
TEST_F(RuntimeWithoutLoader, FindsTheRegisteredOrFixedRuntimeInOrder) {
  enum class Fixed { Unset, Absolute, Relative };
  struct Case {
    const char* name;
    std::vector<std::tuple<HKEY, std::wstring, std::wstring>> advertised;  // hive, key, folder ("" stays empty)
    std::vector<std::wstring> folders_with_library;
    Fixed fixed;                // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
    std::wstring fixed_folder;  // the folder it names
    std::wstring expected;      // the folder whose library is used, "" for none
    int expected_type;
  };
  const std::vector<Case> cases = {
      {"HKLM only",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L"m\\120.0.2210.91"}},
       {L"m\\120.0.2210.91"},
       Fixed::Unset,
       L"",
       L"m\\120.0.2210.91",
       0},
      {"HKCU only",
       {{HKEY_CURRENT_USER, user_key(STABLE), L"u\\121.0.1.0"}},
       {L"u\\121.0.1.0"},
       Fixed::Unset,
       L"",
       L"u\\121.0.1.0",
       0},
      {"both: the machine's wins",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L"m\\120.0.2210.91"},
        {HKEY_CURRENT_USER, user_key(STABLE), L"u\\121.0.1.0"}},
       {L"m\\120.0.2210.91", L"u\\121.0.1.0"},
       Fixed::Unset,
       L"",
       L"m\\120.0.2210.91",
       0},
      {"a version below 86.0.616.0 is skipped",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L"m\\86.0.615.9"},
        {HKEY_CURRENT_USER, user_key(STABLE), L"u\\86.0.616.0"}},
       {L"m\\86.0.615.9", L"u\\86.0.616.0"},
       Fixed::Unset,
       L"",
       L"u\\86.0.616.0",
       0},
      {"a folder without the library is skipped",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L"m\\125.0.0.1"},
        {HKEY_CURRENT_USER, user_key(STABLE), L"u\\124.0.0.1"}},
       {L"u\\124.0.0.1"},
       Fixed::Unset,
       L"",
       L"u\\124.0.0.1",
       0},
      {"empty and 0.0.0.0 mean not installed",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L""}, {HKEY_CURRENT_USER, user_key(STABLE), L"u\\0.0.0.0"}},
       {L"u\\0.0.0.0"},
       Fixed::Unset,
       L"",
       L"",
       0},
      {"Beta only",
       {{HKEY_CURRENT_USER, user_key(BETA), L"b\\122.0.0.0"}},
       {L"b\\122.0.0.0"},
       Fixed::Unset,
       L"",
       L"b\\122.0.0.0",
       0},
      {"the fixed folder, absolute, before the registry",
       {{HKEY_LOCAL_MACHINE, machine_key(STABLE), L"m\\120.0.2210.91"}},
       {L"m\\120.0.2210.91", L"fixed"},
       Fixed::Absolute,
       L"fixed",
       L"fixed",
       1},
      {"the fixed folder, relative to the program's folder", {}, {L"fixed"}, Fixed::Relative, L"fixed", L"fixed", 1},
      {"Edge's own browser folder is refused",
       {},
       {L"Edge\\Application\\120.0.0.0"},
       Fixed::Absolute,
       L"Edge\\Application\\120.0.0.0",
       L"",
       0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in folders of its own: a library once loaded stays loaded under its name.
    const fs::path base = scratch_ / std::to_wstring(++index);
    for (const std::wstring& folder : c.folders_with_library) runtime_folder(base / folder);
    test::RegistryKeys registry;
    for (const auto& [hive, key, folder] : c.advertised)
      ASSERT_TRUE(registry.put(hive, key, L"EBWebView", REG_SZ, folder.empty() ? folder : (base / folder).wstring()));
    const fs::path fixed = c.fixed == Fixed::Absolute   ? base / c.fixed_folder
                           : c.fixed == Fixed::Relative ? base.lexically_relative(program_folder()) / c.fixed_folder
                                                        : fs::path();
    if (c.fixed == Fixed::Relative) {
      ASSERT_TRUE(fixed.is_relative());
    }
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.empty() ? nullptr : fixed.c_str());
    const auto loader = load_webview2_runtime();
    if (c.expected.empty()) {
      EXPECT_FALSE(loader.has_value());
      continue;
    }
    ASSERT_TRUE(loader.has_value());
    EXPECT_EQ(loader->create_environment, nullptr);
    EXPECT_EQ(fs::weakly_canonical(loader->library), fs::weakly_canonical(runtime_library(base / c.expected)));
    EXPECT_EQ(loader->runtime_type, c.expected_type);
  }
}

// The setup program's own check (built alone from its script), run as the setup would run for a program
// installed in `program`: the library it found, "" for none, or nothing when it could not be run.
std::optional<fs::path> setup_finds(const fs::path& check, const fs::path& answer, const fs::path& program) {
  fs::remove(answer);
  SetEnvironmentVariableW(L"KLANGBRO_RUNTIME_CHECK_ANSWER", answer.c_str());
  std::wstring command = L"\"" + check.wstring() + L"\" /D=" + program.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(check.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return std::nullopt;
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  std::ifstream in(answer, std::ios::binary);
  if (!ended || !in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::wstring text(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return fs::path(text);
}

fs::path same_form(const fs::path& library) { return library.empty() ? library : fs::weakly_canonical(library); }

// The setup decides whether to offer the runtime from the same places and with the same minimum version as the
// program's finder: in each place a runtime just below the oldest the program calls is refused by both, one
// at it (or newer) is found by both, and what is no runtime in one is none in the other.
TEST_F(RuntimeWithoutLoader, TheSetupFindsARuntimeWhereAndOnlyWhereTheProgramDoes) {
  const fs::path check = from_environment("KLANGBRO_SETUP_RUNTIME_CHECK");
  if (check.empty()) GTEST_SKIP() << "the setup's check was not built (makensis not found)";
  ASSERT_TRUE(fs::is_regular_file(check)) << check;
  const fs::path below = from_environment("KLANGBRO_STAND_IN_RUNTIME_86_0_615_0");
  const fs::path oldest = from_environment("KLANGBRO_STAND_IN_RUNTIME_86_0_616_0");
  ASSERT_TRUE(fs::is_regular_file(below) && fs::is_regular_file(oldest)) << below << " " << oldest;

  enum class Place { Fixed, FixedRelative, Machine, User };
  struct Case {
    std::wstring name;
    Place place;
    const wchar_t* channel;  // for the registry's places
    std::wstring folder;     // the runtime's folder: for the registry its name is its version
    fs::path library;        // the library in it
    bool found;
  };
  std::vector<Case> cases;
  for (const auto& [channel, name] :
       {std::pair{STABLE, L"Stable"}, {BETA, L"Beta"}, {DEV, L"Dev"}, {CANARY, L"Canary"}})
    for (Place place : {Place::Machine, Place::User}) {
      const std::wstring where = std::wstring(name) + (place == Place::Machine ? L", machine" : L", user");
      cases.push_back({where + L", below the oldest", place, channel, L"86.0.615.0", stand_in_, false});
      cases.push_back({where + L", the oldest", place, channel, L"86.0.616.0", stand_in_, true});
    }
  cases.push_back({L"user, newer", Place::User, CANARY, L"130.0.2849.80", stand_in_, true});
  cases.push_back({L"machine, 0.0.0.0", Place::Machine, STABLE, L"0.0.0.0", stand_in_, false});
  cases.push_back({L"user, not a version", Place::User, BETA, L"beta", stand_in_, false});
  cases.push_back({L"user, a version with five numbers", Place::User, STABLE, L"120.0.0.0.1", stand_in_, false});
  cases.push_back({L"user, no library", Place::User, STABLE, L"120.0.0.0", fs::path(), false});
  cases.push_back({L"fixed, below the oldest", Place::Fixed, nullptr, L"fixed", below, false});
  cases.push_back({L"fixed, the oldest", Place::Fixed, nullptr, L"fixed", oldest, true});
  cases.push_back({L"fixed, newer", Place::Fixed, nullptr, L"fixed", stand_in_, true});
  cases.push_back({L"fixed, relative to the program", Place::FixedRelative, nullptr, L"fixed", stand_in_, true});
  cases.push_back({L"fixed, a library without a version", Place::Fixed, nullptr, L"fixed", without_entry_, false});
  cases.push_back(
      {L"fixed, Edge's browser folder", Place::Fixed, nullptr, L"Edge\\Application\\130.0.2849.80", stand_in_, false});
  cases.push_back({L"nothing anywhere", Place::Fixed, nullptr, L"", fs::path(), false});

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.name).string());
    const fs::path base = scratch_ / std::to_wstring(++index);
    fs::create_directories(base);
    const fs::path folder = c.folder.empty() ? fs::path() : base / c.folder;
    if (!c.library.empty()) runtime_folder(folder, c.library);
    test::RegistryKeys registry;
    fs::path fixed;
    if (c.place == Place::Fixed) fixed = folder;
    if (c.place == Place::FixedRelative) fixed = folder.lexically_relative(program_folder());
    if (c.place == Place::Machine || c.place == Place::User) {
      const HKEY hive = c.place == Place::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
      const std::wstring key = c.place == Place::Machine ? machine_key(c.channel) : user_key(c.channel);
      ASSERT_TRUE(registry.put(hive, key, L"EBWebView", REG_SZ, folder.wstring()));
    }
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.empty() ? nullptr : fixed.c_str());

    const fs::path expected = c.found ? same_form(runtime_library(folder)) : fs::path();
    const auto program = load_webview2_runtime();
    EXPECT_EQ(program ? same_form(program->library) : fs::path(), expected) << "the program's finder";
    const auto setup = setup_finds(check, base / "answer.txt", program_folder());
    ASSERT_TRUE(setup.has_value()) << "the setup's check did not run";
    EXPECT_EQ(same_form(*setup), expected) << "the setup's check";
  }
}

TEST_F(RuntimeWithoutLoader, CallsTheRuntimesEntryPointWithTheDataFolderAndKeepsItLoaded) {
  const fs::path folder = runtime_folder(L"130.0.1.2");
  advertise(HKEY_CURRENT_USER, user_key(STABLE), folder.wstring());
  const auto loader = load_webview2_runtime();
  ASSERT_TRUE(loader.has_value());
  const Started started = start(*loader);
  EXPECT_EQ(started.result, S_OK);
  EXPECT_TRUE(started.environment);
  HMODULE runtime = GetModuleHandleW(runtime_library(folder).wstring().c_str());
  ASSERT_NE(runtime, nullptr) << "the runtime's library stays loaded";
  EXPECT_EQ(driver<UINT>(runtime, "stand_in_internal_calls"), 1u);
  EXPECT_TRUE(driver<BOOL>(runtime, "stand_in_internal_check_running_instance"));
  EXPECT_EQ(driver<int>(runtime, "stand_in_internal_runtime_type"), 0);
  EXPECT_FALSE(driver<BOOL>(runtime, "stand_in_internal_options_given"));
  EXPECT_EQ(std::wstring(driver<const wchar_t*>(runtime, "stand_in_user_data_folder")),
            L"C:\\users\\player\\WebView2 data");
}

TEST_F(RuntimeWithoutLoader, ALibraryWithoutTheEntryPointIsAClearFailure) {
  ASSERT_TRUE(fs::is_regular_file(without_entry_)) << without_entry_;
  const fs::path folder = runtime_folder(L"130.0.1.2", without_entry_);
  advertise(HKEY_LOCAL_MACHINE, machine_key(STABLE), folder.wstring());
  const auto loader = load_webview2_runtime();
  ASSERT_FALSE(loader.has_value());
  EXPECT_EQ(loader.error(), "the Microsoft Edge WebView2 Runtime is not installed");
}

TEST_F(RuntimeWithoutLoader, ALibraryWithoutTheEntryPointGivesWayToTheNextRuntime) {
  advertise(HKEY_LOCAL_MACHINE, machine_key(STABLE), runtime_folder(L"m\\130.0.1.2", without_entry_).wstring());
  const fs::path user = runtime_folder(L"u\\129.0.0.0");
  advertise(HKEY_CURRENT_USER, user_key(STABLE), user.wstring());
  const auto loader = load_webview2_runtime();
  ASSERT_TRUE(loader.has_value());
  EXPECT_EQ(fs::weakly_canonical(loader->library), fs::weakly_canonical(runtime_library(user)));
}

// An update leaves a newer version folder and removes the old one's browser: the environment answers "file
// not found", and one fresh search finds the newer runtime.
TEST_F(RuntimeWithoutLoader, AFolderRemovedByAnUpdateIsFollowedToTheNewerOne) {
  const fs::path old_folder = runtime_folder(L"120.0.0.1");
  advertise(HKEY_CURRENT_USER, user_key(STABLE), old_folder.wstring());
  auto loader = load_webview2_runtime();
  ASSERT_TRUE(loader.has_value());

  fs::remove(old_folder / "msedgewebview2.exe");
  const fs::path new_folder = runtime_folder(L"121.0.0.1");
  advertise(HKEY_CURRENT_USER, user_key(STABLE), new_folder.wstring());
  const Started failed = start(*loader);
  ASSERT_TRUE(runtime_files_gone(failed.result)) << std::hex << failed.result;

  ASSERT_TRUE(find_runtime_again(*loader));
  EXPECT_EQ(fs::weakly_canonical(loader->library), fs::weakly_canonical(runtime_library(new_folder)));
  const Started again = start(*loader);
  EXPECT_EQ(again.result, S_OK);
  EXPECT_TRUE(again.environment);
}

TEST_F(RuntimeWithoutLoader, OnlyFileNotFoundAsksForAnotherSearch) {
  EXPECT_TRUE(runtime_files_gone(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
  EXPECT_FALSE(runtime_files_gone(HRESULT_FROM_WIN32(ERROR_INVALID_STATE)));
  EXPECT_FALSE(runtime_files_gone(E_ACCESSDENIED));
  EXPECT_FALSE(runtime_files_gone(S_OK));
}

TEST_F(RuntimeWithoutLoader, NothingFoundIsTheMissingRuntime) {
  const auto loader = load_webview2_runtime();
  ASSERT_FALSE(loader.has_value());
  EXPECT_EQ(loader.error(), "the Microsoft Edge WebView2 Runtime is not installed");
}

}  // namespace
}  // namespace klangbro::shell::windows
