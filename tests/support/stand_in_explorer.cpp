// Stands in for Explorer beside the test programs, where CreateProcessW looks first: writes the arguments it
// was given, one per line in UTF-8, to the file named by KLANGBRO_STAND_IN_RECORD, and ends.
#include <windows.h>

#include <string>

#include "platform/utf8.h"

int wmain(int argc, wchar_t** argv) {
  wchar_t record[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"KLANGBRO_STAND_IN_RECORD", record, 32768);
  if (length == 0 || length >= 32768) return 2;
  std::string lines;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument(argv[i]);
    lines += klangbro::platform::utf8_from_utf16(std::u16string(argument.begin(), argument.end())) + "\n";
  }
  // Written under another name and moved into place, so the test never reads half a record.
  const std::wstring part = std::wstring(record) + L".part";
  HANDLE file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  ::CloseHandle(file);
  if (!ok || !::MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING)) return 4;
  return 0;
}
