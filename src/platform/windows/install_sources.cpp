// Where Windows says games and Steam are installed: the registry and the usual install folders.
#include "platform/install_sources.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

class RegistryKey {
 public:
  RegistryKey(HKEY hive, const std::wstring& key, REGSAM view = 0) {
    if (::RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | view, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring wide(std::string_view utf8) {
  const std::u16string text = utf16_from_utf8(utf8);
  return std::wstring(text.begin(), text.end());
}

bool is_text_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's raw UTF-16 units; the value may change between asking its size and reading it, so that repeats.
std::optional<std::u16string> value_units(HKEY key, const std::wstring& name, DWORD& type) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (!is_text_type(type)) return std::nullopt;
    std::u16string units((bytes + 1) / 2, u'\0');
    const LONG read =
        ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &bytes);
    if (read == ERROR_MORE_DATA) continue;
    if (read != ERROR_SUCCESS || !is_text_type(type)) return std::nullopt;
    units.resize(bytes / 2);
    return units;
  }
  return std::nullopt;
}

// REG_EXPAND_SZ values are taken as stored: environment variables in them are not expanded.
std::optional<std::string> read_string(RegistryHive hive, std::string_view key, std::string_view value, REGSAM view) {
  const RegistryKey opened(hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, wide(key),
                           view);
  if (opened.get() == nullptr) return std::nullopt;
  DWORD type = 0;
  auto units = value_units(opened.get(), wide(value), type);
  if (!units) return std::nullopt;
  while (!units->empty() && units->back() == u'\0') units->pop_back();
  // The parts of a REG_MULTI_SZ are separated by NULs.
  if (type == REG_MULTI_SZ)
    for (auto& unit : *units)
      if (unit == u'\0') unit = u'\n';
  return utf8_from_utf16(*units);
}

}  // namespace

std::optional<std::string> read_registry_string(RegistryHive hive, std::string_view key, std::string_view value) {
  return read_string(hive, key, value, 0);
}

std::optional<std::string> read_registry_string_32(RegistryHive hive, std::string_view key, std::string_view value) {
  return read_string(hive, key, value, KEY_WOW64_32KEY);
}

// Steam's folder is known from the registry alone, and its default install folder is among the game folders.
std::vector<std::filesystem::path> platform_steam_roots() { return {}; }

std::vector<std::filesystem::path> default_game_folders() {
  std::vector<std::filesystem::path> folders;
  for (auto folder : WINDOWS_GAME_FOLDERS) folders.push_back(path_from_text(folder));
  return folders;
}

std::optional<std::filesystem::path> epic_manifests_folder() { return path_from_text(WINDOWS_EPIC_MANIFESTS); }

// Linux launchers have nothing to find here.
std::optional<UserFolders> user_folders() { return std::nullopt; }

}  // namespace klangbro::platform
