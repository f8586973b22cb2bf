// Looks at the program from outside, as the desktop would: waits for its window, minimises it, waits until it
// is restored, watches that it stays minimised, closes it, or waits until the program holds its data folder's
// lock. Ends with 0 when the program did what was asked within the time given; otherwise says what it saw
// last, so that a failed check shows the state it found rather than only that it waited.
// Usage: window_state_probe appears|minimise|restored|minimised|stays-minimised|close
//        window_state_probe locked <lock file under %APPDATA%>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"KlangbroPageWindow";
// Long enough for a window program to start under Wine on a busy machine; the checks end as soon as the
// state is there, so this only bounds a failure.
constexpr ULONGLONG WAIT_MS = 60'000;
// How long a window must stay minimised when nothing should bring it back.
constexpr ULONGLONG WATCH_MS = 2'000;
constexpr DWORD POLL_MS = 50;

HWND program_window() { return FindWindowW(WINDOW_CLASS, nullptr); }

std::string narrow(std::wstring_view text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  }
  return bytes;
}

std::string window_state() {
  HWND window = program_window();
  if (window == nullptr) return "no window of class KlangbroPageWindow";
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  RECT frame{};
  GetWindowRect(window, &frame);
  char text[512];
  std::snprintf(text, sizeof(text), "window \"%s\" of process %lu: visible %d, minimised %d, at %ld,%ld size %ldx%ld",
                narrow(title).c_str(), static_cast<unsigned long>(process), IsWindowVisible(window) ? 1 : 0,
                IsIconic(window) ? 1 : 0, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
  return text;
}

// Polls until the condition holds or the time is up; the time is measured, not counted in polls, so a slow
// machine waits as long as a quiet one.
bool wait_until(const std::function<bool()>& done, ULONGLONG limit_ms = WAIT_MS) {
  const ULONGLONG deadline = GetTickCount64() + limit_ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(POLL_MS);
  }
}

bool restored() {
  HWND window = program_window();
  return window != nullptr && !IsIconic(window) && IsWindowVisible(window);
}

bool minimised() {
  HWND window = program_window();
  return window != nullptr && IsIconic(window);
}

bool minimise() {
  HWND window = program_window();
  if (window == nullptr) return false;
  ShowWindow(window, SW_MINIMIZE);
  return wait_until(minimised);
}

// Fails as soon as the window is seen anything but minimised within the watch.
bool stays_minimised() {
  return minimised() && !wait_until([] { return !minimised(); }, WATCH_MS);
}

bool close() {
  HWND window = program_window();
  return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0);
}

std::wstring under_app_data(std::string_view relative) {
  const wchar_t* app_data = _wgetenv(L"APPDATA");
  std::wstring path = app_data != nullptr ? app_data : L"";
  path += L'\\';
  path.append(relative.begin(), relative.end());
  return path;
}

// The program holds the lock when its lock file exists and its first byte cannot be locked. Asked once the
// window is up, long after the program took the lock, so the probe's own try never takes it from a starting
// program.
struct LockCheck {
  std::wstring path;
  std::string seen = "not looked at";

  bool held() {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      seen = "the lock file cannot be opened (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    OVERLAPPED first_byte{};
    const bool free = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte);
    const DWORD failure = GetLastError();
    if (free) UnlockFileEx(file, 0, 1, 0, &first_byte);
    CloseHandle(file);
    if (free) {
      seen = "the lock file exists but nobody holds its lock";
    } else if (failure != ERROR_LOCK_VIOLATION) {
      seen = "the lock file cannot be locked (error " + std::to_string(failure) + ")";
    }
    return !free && failure == ERROR_LOCK_VIOLATION;
  }
};

int check_lock(std::string_view relative) {
  LockCheck lock{under_app_data(relative)};
  if (wait_until([&lock] { return lock.held(); })) return 0;
  std::fprintf(stderr, "the program did not take its lock %s: %s\n", narrow(lock.path).c_str(), lock.seen.c_str());
  return 1;
}

int usage() {
  std::fputs(
      "usage: window_state_probe appears|minimise|restored|minimised|stays-minimised|close\n"
      "       window_state_probe locked <lock file under %APPDATA%>\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view asked = argc >= 2 ? argv[1] : "";
  if (asked == "locked") return argc == 3 ? check_lock(argv[2]) : usage();
  if (argc != 2) return usage();
  bool done = false;
  if (asked == "appears" || asked == "restored") {
    done = wait_until(restored);
  } else if (asked == "minimise") {
    done = minimise();
  } else if (asked == "minimised") {
    done = minimised();
  } else if (asked == "stays-minimised") {
    done = stays_minimised();
  } else if (asked == "close") {
    done = close();
  } else {
    return usage();
  }
  if (!done) std::fprintf(stderr, "the window did not do it: %s; last seen: %s\n", argv[1], window_state().c_str());
  return done ? 0 : 1;
}
