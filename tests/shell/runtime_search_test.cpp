#include "shell/runtime_search.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/files.h"

namespace klangbro::shell {
namespace {

using platform::RegistryHive;

TEST(RuntimeVersion, ReadsFourNumbersAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<RuntimeVersion> version;
  };
  const Case cases[] = {
      {"120.0.2210.91", RuntimeVersion{{120, 0, 2210, 91}}},
      {"86.0.616.0", OLDEST_RUNTIME},
      {"0.0.0.0", RuntimeVersion{}},
      {"", std::nullopt},
      {"120.0.2210", std::nullopt},
      {"120.0.2210.91.1", std::nullopt},
      {"120.0.2210.91 ", std::nullopt},
      {"120..2210.91", std::nullopt},
      {"-1.0.0.0", std::nullopt},
      {"120.0.2210.x", std::nullopt},
      {"99999999999.0.0.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_runtime_version(c.text), c.version) << c.text;
}

TEST(RuntimeVersion, ComparesNumberByNumber) {
  EXPECT_LT(*parse_runtime_version("86.0.615.999"), OLDEST_RUNTIME);
  EXPECT_GT(*parse_runtime_version("86.0.616.1"), OLDEST_RUNTIME);
  EXPECT_GT(*parse_runtime_version("100.0.0.0"), *parse_runtime_version("99.9.9999.9"));
}

// The system as the search sees it: registry values, environment, files.
struct FakeSystem {
  std::map<std::pair<RegistryHive, std::string>, std::string> values;
  std::map<std::string, std::string> environment;
  std::set<std::string> files;
  std::map<std::string, RuntimeVersion> library_versions;
  std::vector<std::string> keys_read;

  RuntimeSearchSystem system() {
    return {[this](std::string_view name) -> std::optional<std::string> {
              const auto found = environment.find(std::string(name));
              return found == environment.end() ? std::nullopt : std::optional(found->second);
            },
            [this](RegistryHive hive, std::string_view key) -> std::optional<std::string> {
              keys_read.push_back((hive == RegistryHive::LocalMachine ? "HKLM " : "HKCU ") + std::string(key));
              const auto found = values.find({hive, std::string(key)});
              return found == values.end() ? std::nullopt : std::optional(found->second);
            },
            [this](const std::filesystem::path& file) { return files.contains(platform::path_text(file)); },
            platform::path_from_text("/programs/klangbro"),
            [this](const std::filesystem::path& file) -> std::optional<RuntimeVersion> {
              const auto found = library_versions.find(platform::path_text(file));
              return found == library_versions.end() ? std::nullopt : std::optional(found->second);
            }};
  }
  void install(RegistryHive hive, std::string_view guid, const std::string& folder) {
    values[{hive, std::string(RUNTIME_CLIENT_STATE_KEY) + std::string(guid)}] = folder;
    files.insert(platform::path_text(runtime_library(platform::path_from_text(folder))));
  }
};

constexpr std::string_view STABLE = RUNTIME_CHANNELS[0].guid;
constexpr std::string_view CANARY = RUNTIME_CHANNELS[3].guid;

std::string library_of(const std::string& folder) {
  return platform::path_text(runtime_library(platform::path_from_text(folder)));
}

TEST(RuntimeSearch, ReadsEveryChannelMachineBeforeUserInOrder) {
  FakeSystem fake;
  search_webview2_runtime(fake.system());
  std::vector<std::string> expected;
  for (const RuntimeChannel& channel : RUNTIME_CHANNELS)
    for (const char* hive : {"HKLM ", "HKCU "})
      expected.push_back(hive + std::string(RUNTIME_CLIENT_STATE_KEY) + std::string(channel.guid));
  EXPECT_EQ(fake.keys_read, expected);
}

TEST(RuntimeSearch, ListsUsableRuntimesBestFirst) {
  FakeSystem fake;
  fake.install(RegistryHive::CurrentUser, CANARY, "/edge/canary/131.0.0.0");
  fake.install(RegistryHive::CurrentUser, STABLE, "/edge/user/120.0.0.0");
  fake.install(RegistryHive::LocalMachine, STABLE, "/edge/machine/119.0.0.0");
  const RuntimeSearch search = search_webview2_runtime(fake.system());
  ASSERT_EQ(search.found.size(), 3u);
  EXPECT_EQ(platform::path_text(search.found[0].library), library_of("/edge/machine/119.0.0.0"));
  EXPECT_EQ(platform::path_text(search.found[1].library), library_of("/edge/user/120.0.0.0"));
  EXPECT_EQ(platform::path_text(search.found[2].library), library_of("/edge/canary/131.0.0.0"));
  for (const FoundRuntime& runtime : search.found) EXPECT_EQ(runtime.runtime_type, INSTALLED_RUNTIME);
}

TEST(RuntimeSearch, SkipsWhatIsNotAUsableRuntimeAndSaysWhy) {
  struct Case {
    std::string folder;
    bool library_there;
    std::string said;
  };
  const Case cases[] = {
      {"", false, ": empty"},
      {"/edge/0.0.0.0", true, "0.0.0.0 (not installed)"},
      {"/edge/86.0.615.0", true, "is older than 86.0.616.0"},
      {"/edge/beta", true, "does not end in a version"},
      {"/edge/120.0.0.0", false, "no " + library_of("/edge/120.0.0.0")},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.values[{RegistryHive::LocalMachine, std::string(RUNTIME_CLIENT_STATE_KEY) + std::string(STABLE)}] = c.folder;
    if (c.library_there) fake.files.insert(library_of(c.folder));
    const RuntimeSearch search = search_webview2_runtime(fake.system());
    EXPECT_TRUE(search.found.empty()) << c.folder;
    ASSERT_GE(search.looked_at.size(), 2u);
    EXPECT_NE(search.looked_at[1].find(c.said), std::string::npos) << search.looked_at[1];
  }
}

TEST(RuntimeSearch, NamesEveryPlaceItLookedAt) {
  FakeSystem fake;
  const RuntimeSearch search = search_webview2_runtime(fake.system());
  ASSERT_EQ(search.looked_at.size(), 1u + 2 * RUNTIME_CHANNELS.size());
  EXPECT_EQ(search.looked_at[0], "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: not set");
  EXPECT_EQ(search.looked_at[1],
            "HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5} (Stable, "
            "32-bit view): no EBWebView value");
}

TEST(RuntimeSearch, TheFixedFolderComesFirstAndARelativeOneIsTheProgramsFolders) {
  FakeSystem fake;
  fake.install(RegistryHive::LocalMachine, STABLE, "/edge/machine/119.0.0.0");
  fake.environment[std::string(FIXED_RUNTIME_VARIABLE)] = "runtime/fixed";
  const std::string fixed = platform::path_text(
      runtime_library(platform::path_from_text("/programs/klangbro") / platform::path_from_text("runtime/fixed")));
  fake.files.insert(fixed);
  fake.library_versions[fixed] = RuntimeVersion{{120, 0, 2210, 91}};
  const RuntimeSearch search = search_webview2_runtime(fake.system());
  ASSERT_EQ(search.found.size(), 2u);
  EXPECT_EQ(platform::path_text(search.found[0].library), fixed);
  EXPECT_EQ(search.found[0].runtime_type, FIXED_VERSION_RUNTIME);
  EXPECT_EQ(search.found[1].runtime_type, INSTALLED_RUNTIME);
}

TEST(RuntimeSearch, EdgesOwnBrowserFolderIsNeverTheFixedRuntime) {
  for (const char* folder : {"/x/Edge/Application/120.0.0.0", "C:\\Program Files\\Microsoft\\EDGE\\application\\1"}) {
    FakeSystem fake;
    fake.environment[std::string(FIXED_RUNTIME_VARIABLE)] = folder;
    fake.files.insert(library_of(folder));
    const RuntimeSearch search = search_webview2_runtime(fake.system());
    EXPECT_TRUE(search.found.empty()) << folder;
    EXPECT_NE(search.looked_at[0].find("Edge's browser folder"), std::string::npos) << search.looked_at[0];
  }
}

// A fixed-version runtime has no registration to give its version: its library's own version must be at
// least the oldest the program calls, as a registered runtime's folder name must.
TEST(RuntimeSearch, AFixedRuntimeOlderThanTheOldestOrWithoutAVersionGivesWayToTheRegistry) {
  struct Case {
    std::optional<RuntimeVersion> version;
    bool found;
    std::string said;
  };
  const Case cases[] = {
      {RuntimeVersion{{86, 0, 615, 999}}, false, "version 86.0.615.999 is older than 86.0.616.0"},
      {std::nullopt, false, "has no version"},
      {OLDEST_RUNTIME, true, "a fixed-version runtime 86.0.616.0"},
      {RuntimeVersion{{130, 0, 2849, 80}}, true, "a fixed-version runtime 130.0.2849.80"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.environment[std::string(FIXED_RUNTIME_VARIABLE)] = "/fixed";
    fake.files.insert(library_of("/fixed"));
    if (c.version) fake.library_versions[library_of("/fixed")] = *c.version;
    fake.install(RegistryHive::CurrentUser, STABLE, "/edge/user/120.0.0.0");
    const RuntimeSearch search = search_webview2_runtime(fake.system());
    ASSERT_EQ(search.found.size(), c.found ? 2u : 1u) << c.said;
    EXPECT_EQ(search.found[0].runtime_type, c.found ? FIXED_VERSION_RUNTIME : INSTALLED_RUNTIME) << c.said;
    EXPECT_NE(search.looked_at[0].find(c.said), std::string::npos) << search.looked_at[0];
  }
}

TEST(RuntimeSearch, AFixedFolderWithoutTheLibraryGivesWayToTheRegistry) {
  FakeSystem fake;
  fake.environment[std::string(FIXED_RUNTIME_VARIABLE)] = "/nowhere";
  fake.install(RegistryHive::CurrentUser, STABLE, "/edge/user/120.0.0.0");
  const RuntimeSearch search = search_webview2_runtime(fake.system());
  ASSERT_EQ(search.found.size(), 1u);
  EXPECT_EQ(search.found[0].runtime_type, INSTALLED_RUNTIME);
}

}  // namespace
}  // namespace klangbro::shell
