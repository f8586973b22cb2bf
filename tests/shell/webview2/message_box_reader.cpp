// Waits for a message box with the given title, prints its text and presses OK, as a user would. Ends with
// 0 when it found one, 1 when none appeared within 60 seconds. Used by the tests of the start-up messages.
#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/windows/wide_text.h"

namespace {

constexpr int MESSAGE_TEXT_ID = 0xFFFF;  // the static text of a message box

HWND find_message_box(const std::wstring& title) {
  for (int tries = 0; tries < 600; ++tries) {
    if (HWND box = FindWindowW(L"#32770", title.c_str())) return box;
    Sleep(100);
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: message_box_reader <title>\n", stderr);
    return 2;
  }
  HWND box = find_message_box(argv[1]);
  if (box == nullptr) {
    std::fputs("no message box appeared\n", stderr);
    return 1;
  }
  wchar_t text[2048]{};
  GetDlgItemTextW(box, MESSAGE_TEXT_ID, text, 2048);
  std::printf("%s\n", klangbro::shell::windows::to_utf8(text).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}
