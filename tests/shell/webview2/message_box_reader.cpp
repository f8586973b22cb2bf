// Waits for a message box with the given title, prints its text and presses OK, as a user would, then waits
// until the box has gone. Ends with 0 when it did all that, 1 otherwise, saying on standard error how far it
// came. Used by the tests of the start-up messages.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "shell/windows/wide_text.h"

namespace {

constexpr int MESSAGE_TEXT_ID = 0xFFFF;  // the static text of a message box
// Long enough for a program to start under Wine on a busy machine; each wait ends as soon as its state is there.
constexpr ULONGLONG WAIT_MS = 60'000;
constexpr DWORD POLL_MS = 50;
// A box found while it is still being made answers once its thread runs its loop; a hung one must not hang us.
constexpr UINT ANSWER_MS = 1'000;

bool wait_until(const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + WAIT_MS;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(POLL_MS);
  }
}

// The box's text once the box has set it: found early, a box has no text control or an empty one yet.
std::wstring message_text(HWND box) {
  HWND text = GetDlgItem(box, MESSAGE_TEXT_ID);
  if (text == nullptr) return {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(text, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, ANSWER_MS, &length) || length == 0)
    return {};
  std::wstring read(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(text, WM_GETTEXT, read.size(), reinterpret_cast<LPARAM>(read.data()), SMTO_ABORTIFHUNG,
                           ANSWER_MS, &copied)) {
    return {};
  }
  read.resize(copied);
  return read;
}

int fail(const char* what) {
  std::fprintf(stderr, "message_box_reader: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: message_box_reader <title>\n", stderr);
    return 2;
  }
  const std::wstring title = argv[1];
  HWND box = nullptr;
  if (!wait_until([&] { return (box = FindWindowW(L"#32770", title.c_str())) != nullptr; })) {
    return fail("no message box with the title appeared");
  }
  std::wstring text;
  if (!wait_until([&] { return !(text = message_text(box)).empty() || !IsWindow(box); }) || text.empty()) {
    return fail(IsWindow(box) ? "the message box showed no text" : "the message box went before its text was read");
  }
  std::printf("%s\n", klangbro::shell::windows::to_utf8(text).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  if (!wait_until([box] { return !IsWindow(box); })) return fail("the message box stayed after OK was pressed");
  return 0;
}
