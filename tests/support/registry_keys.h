#pragma once
// Registry values for one test, written into the current user's or the machine's hive (of the test's private
// Wine prefix) and deleted with their key when the test ends.
#include "platform/windows/win32.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace klangbro::test {

inline std::wstring wide(std::string_view utf8) {
  const std::u16string text = platform::utf16_from_utf8(utf8);
  return std::wstring(text.begin(), text.end());
}

class RegistryKeys {
 public:
  RegistryKeys() = default;
  RegistryKeys(const RegistryKeys&) = delete;
  RegistryKeys& operator=(const RegistryKeys&) = delete;
  ~RegistryKeys() {
    for (const auto& [hive, key] : made_) {
      ::RegDeleteTreeW(hive, key.c_str());  // the values and subkeys
      ::RegDeleteKeyW(hive, key.c_str());   // the key itself
    }
  }

  // Writes the value with the given type; units are the UTF-16 data without the final NUL, which is added.
  bool put(HKEY hive, std::wstring_view key, std::wstring_view name, DWORD type, std::wstring units) {
    HKEY opened = nullptr;
    if (::RegCreateKeyExW(hive, std::wstring(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
      return false;
    made_.emplace_back(hive, std::wstring(key));
    units.push_back(L'\0');
    const LONG written =
        ::RegSetValueExW(opened, std::wstring(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(units.data()),
                         static_cast<DWORD>(units.size() * sizeof(wchar_t)));
    ::RegCloseKey(opened);
    return written == ERROR_SUCCESS;
  }

  bool put_text(HKEY hive, std::wstring_view key, std::wstring_view name, std::string_view utf8) {
    return put(hive, key, name, REG_SZ, wide(utf8));
  }

  bool put_number(HKEY hive, std::wstring_view key, std::wstring_view name, DWORD number) {
    HKEY opened = nullptr;
    if (::RegCreateKeyExW(hive, std::wstring(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
      return false;
    made_.emplace_back(hive, std::wstring(key));
    const LONG written = ::RegSetValueExW(opened, std::wstring(name).c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&number), sizeof number);
    ::RegCloseKey(opened);
    return written == ERROR_SUCCESS;
  }

 private:
  std::vector<std::pair<HKEY, std::wstring>> made_;
};

}  // namespace klangbro::test
