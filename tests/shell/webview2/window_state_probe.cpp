// Looks at the program's window from outside, as the desktop would: waits for it, minimises it, waits until
// it is restored, or closes it. Ends with 0 when the window did what was asked within the time given.
// Usage: window_state_probe appears|minimise|restored|minimised|close
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string_view>

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"KlangbroPageWindow";
constexpr int WAIT_TENTHS = 600;

HWND program_window() { return FindWindowW(WINDOW_CLASS, nullptr); }

bool wait_until(const std::function<bool()>& done) {
  for (int tries = 0; tries < WAIT_TENTHS; ++tries) {
    if (done()) return true;
    Sleep(100);
  }
  return false;
}

bool restored() {
  HWND window = program_window();
  return window != nullptr && !IsIconic(window) && IsWindowVisible(window);
}

bool minimise() {
  HWND window = program_window();
  if (window == nullptr) return false;
  ShowWindow(window, SW_MINIMIZE);
  return wait_until([window] { return IsIconic(window) != FALSE; });
}

bool still_minimised() {
  HWND window = program_window();
  return window != nullptr && IsIconic(window);
}

bool close() {
  HWND window = program_window();
  return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view asked = argc == 2 ? argv[1] : "";
  bool done = false;
  if (asked == "appears") {
    done = wait_until(restored);
  } else if (asked == "minimise") {
    done = minimise();
  } else if (asked == "restored") {
    done = wait_until(restored);
  } else if (asked == "minimised") {
    done = still_minimised();
  } else if (asked == "close") {
    done = close();
  } else {
    std::fputs("usage: window_state_probe appears|minimise|restored|minimised|close\n", stderr);
    return 2;
  }
  if (!done) std::fprintf(stderr, "the window did not do it: %s\n", argv[1]);
  return done ? 0 : 1;
}
