// Registry values as the game-folder search reads them, written into the test's own Wine prefix.
#include <gtest/gtest.h>

#include "platform/install_sources.h"
#include "support/registry_keys.h"

namespace klangbro::platform {
namespace {

constexpr std::wstring_view KEY = L"SOFTWARE\\Klangbro Test\\Registry";
constexpr std::string_view KEY_TEXT = "SOFTWARE\\Klangbro Test\\Registry";

std::optional<std::string> read(std::string_view value, RegistryHive hive = RegistryHive::CurrentUser) {
  return read_registry_string(hive, KEY_TEXT, value);
}

TEST(Registry, ReadsTextValuesOfEveryStringType) {
  test::RegistryKeys keys;
  ASSERT_TRUE(keys.put_text(HKEY_CURRENT_USER, KEY, L"Plain", "D:\\Spel\\Grand Theft Auto V \xC3\xA9\xE2\x9C\x93"));
  ASSERT_TRUE(keys.put(HKEY_CURRENT_USER, KEY, L"Expand", REG_EXPAND_SZ, L"%ProgramFiles%\\Rockstar Games"));
  ASSERT_TRUE(keys.put(HKEY_CURRENT_USER, KEY, L"Multi", REG_MULTI_SZ, std::wstring(L"C:\\a\0D:\\b\0", 10)));
  ASSERT_TRUE(keys.put(HKEY_CURRENT_USER, KEY, L"Nuls", REG_SZ, std::wstring(L"C:\\game\0\0\0", 10)));
  ASSERT_TRUE(keys.put(HKEY_CURRENT_USER, KEY, L"Lone surrogate", REG_SZ, std::wstring(L"a\xD800z")));
  ASSERT_TRUE(keys.put_number(HKEY_CURRENT_USER, KEY, L"Number", 7));

  EXPECT_EQ(read("Plain"), "D:\\Spel\\Grand Theft Auto V \xC3\xA9\xE2\x9C\x93");
  EXPECT_EQ(read("Expand"), "%ProgramFiles%\\Rockstar Games") << "variables are not expanded";
  EXPECT_EQ(read("Multi"), "C:\\a\nD:\\b");
  EXPECT_EQ(read("Nuls"), "C:\\game");
  EXPECT_EQ(read("Lone surrogate"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(read("Number"), std::nullopt) << "not a string";
  EXPECT_EQ(read("Absent"), std::nullopt);
}

TEST(Registry, ReadsTheMachineHiveAndMissingKeysGiveNothing) {
  test::RegistryKeys keys;
  ASSERT_TRUE(keys.put_text(HKEY_LOCAL_MACHINE, KEY, L"InstallPath", "C:\\Steam"));
  EXPECT_EQ(read("InstallPath", RegistryHive::LocalMachine), "C:\\Steam");
  EXPECT_EQ(read("InstallPath", RegistryHive::CurrentUser), std::nullopt);
  EXPECT_EQ(read_registry_string(RegistryHive::LocalMachine, "SOFTWARE\\No Such Key", "InstallPath"), std::nullopt);
}

TEST(InstallSources, SteamIsFoundThroughTheRegistryAlone) { EXPECT_TRUE(platform_steam_roots().empty()); }

}  // namespace
}  // namespace klangbro::platform
