// Shows a folder or file in Explorer, or an address in the browser.
#include "platform/windows/win32.h"  // windows.h comes before the other system headers

#include <shellapi.h>

#include "platform/files.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

// One argument in double quotes, by the rules programs use to split their command line: backslashes before the
// closing quote are doubled. A Windows path cannot hold a double quote itself.
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"" + argument;
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == L'\\') ++trailing;
  text.append(trailing, L'\\');
  return text + L"\"";
}

}  // namespace

// CreateProcessW looks for "explorer" beside this program first, then in the system folders. Explorer may
// outlive us and inherits none of our handles (the bridge's socket, open archives).
SysResult<void> open_file_manager(const path& target) {
  std::error_code error;
  const path shown = std::filesystem::absolute(target, error);
  if (error) return std::unexpected(error);
  if (shown.native().find(L'"') != std::wstring::npos) return windows::win32_error(ERROR_INVALID_NAME);
  std::wstring command = L"explorer " + quoted(shown.native());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return windows::last_win32_error();
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return {};
}

SysResult<void> open_in_browser(std::string_view https_address) {
  if (!https_address.starts_with("https://")) return windows::win32_error(ERROR_INVALID_PARAMETER);
  const path address = path_from_text(https_address);
  const auto result =
      reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32.
  if (result <= 32) return windows::win32_error(result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : ERROR_FILE_NOT_FOUND);
  return {};
}

}  // namespace klangbro::platform
