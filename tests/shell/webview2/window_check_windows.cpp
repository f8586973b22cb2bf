// Opens the real Windows window on the stand-in WebView2 runtime (a test WebView2Loader.dll beside this
// program, or the same library as the runtime's EmbeddedBrowserWebView.dll found through the registry) and
// drives it as the page and the browser would: the page API script at document creation, messages and their
// answers, navigation, the served files, the title, the window's size. Exits with 0 when every check passed.
// Runs under Wine with a display (xvfb).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/page_api.h"
#include "shell/shell.h"
#include "shell/window_config.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell {
// Declared by hand here, not through a header. main passes these files to the shell as its
// embedded files. The checks count on index.html with a title element and on check.js being among
// them, and on missing.js not being there.
std::span<const EmbeddedFile> window_check_page_files();
}

namespace {

using klangbro::shell::PageAnswer;
using klangbro::shell::windows::to_utf8;
using klangbro::shell::windows::to_wide;

// Serves in four roles: the expected first navigation, the source of accepted messages, the one
// navigation that must be allowed, and a file to request.
constexpr wchar_t PAGE[] = L"https://app.klangbro.invalid/index.html";
// A plain int, since expect is called only on the thread that runs run_checks and main reads it
// after run_shell has returned. Keep expect out of the lambdas given to on_window_thread.
int failures = 0;

void expect(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  // Flushed line by line, because the time limit in main ends the process with _Exit, which need
  // not write out buffered output.
  std::fflush(stdout);
  if (!ok) ++failures;
}

// The stand-in's driver functions, found in the library the shell has loaded: the loader beside this program,
// or the runtime's own library when there is no loader.
template <class Function>
Function driver(const char* name) {
  HMODULE stand_in = GetModuleHandleW(L"WebView2Loader.dll");
  if (stand_in == nullptr) stand_in = GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
  return stand_in ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(stand_in, name))) : nullptr;
}

// Runs work on the window thread and waits for its result. (No std::future: with MinGW's static libstdc++
// at -O0 it defines std::type_info::operator== a second time.)
template <class Result>
Result on_window_thread(std::function<Result()> work) {
  std::mutex lock;
  std::condition_variable finished;
  std::optional<Result> result;
  // Everything is captured by reference, which holds because this function does not return before
  // the result is set. Call it from the checks thread: a window thread waiting here could not run
  // the work queued for it.
  klangbro::shell::post_to_window_thread([&] {
    Result value = work();
    const std::scoped_lock guard(lock);
    result.emplace(std::move(value));
    // Notified while the lock is still held: the waiter cannot leave wait, and so destroy the
    // condition variable, until this call is done.
    finished.notify_one();
  });
  std::unique_lock guard(lock);
  // The condition also covers work that finished before the wait began, and spurious wake-ups. The
  // wait has no limit of its own; the one in main ends a hang.
  finished.wait(guard, [&] { return result.has_value(); });
  return std::move(*result);
}

template <class Result>
Result call(const char* name, auto... args) {
  return on_window_thread<Result>([=] { return driver<Result (*)(decltype(args)...)>(name)(args...); });
}

// Asks up to 200 times with 50 ms between, so it gives up after about ten seconds. The condition
// runs on the window thread, as the driver functions require, and the sleep here leaves that
// thread free to handle messages.
bool wait_until(const std::function<bool()>& ready) {
  for (int tries = 0; tries < 200; ++tries) {
    if (on_window_thread<bool>(ready)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::wstring posted(UINT index) {
  return on_window_thread<std::wstring>(
      [index] { return std::wstring(driver<const wchar_t* (*)(UINT)>("stand_in_posted")(index)); });
}

// Sends a page message and returns the next reply the window posts, or "" when none comes.
std::wstring round_trip(const wchar_t* source, const std::wstring& json) {
  // The count before sending is the index of the reply: with 3 messages posted so far, the reply
  // is number 3, counted from 0, and has come once the count exceeds 3. Any other message posted
  // meanwhile would be taken for the reply, so keep to one exchange at a time.
  const UINT before = call<UINT>("stand_in_posted_count");
  on_window_thread<bool>([&] {
    driver<void (*)(const wchar_t*, const wchar_t*)>("stand_in_post_from_page")(source, json.c_str());
    return true;
  });
  if (!wait_until([before] { return driver<UINT (*)()>("stand_in_posted_count")() > before; })) return L"";
  return posted(before);
}

// Looks through top-level windows by class name on every call; null when there is none.
HWND main_window() { return FindWindowW(L"KlangbroPageWindow", nullptr); }

void check_script_and_first_page() {
  const std::wstring script = on_window_thread<std::wstring>(
      [] { return std::wstring(driver<const wchar_t* (*)()>("stand_in_document_script")()); });
  expect(call<UINT>("stand_in_document_script_count") == 1, "the page API script is added at document creation once");
  expect(to_utf8(script) == klangbro::shell::page_api_script(klangbro::shell::PageTransport::WebView2),
         "the script is the WebView2 page API");
  const std::wstring first = on_window_thread<std::wstring>(
      [] { return std::wstring(driver<const wchar_t* (*)()>("stand_in_first_navigation")()); });
  expect(first == PAGE, "the first page opened is index.html on the page's origin: " + to_utf8(first));
  const std::wstring data = on_window_thread<std::wstring>(
      [] { return std::wstring(driver<const wchar_t* (*)()>("stand_in_user_data_folder")()); });
  // Either path separator is accepted before the last two folder names; what comes before them is
  // not checked.
  expect(data.ends_with(L"\\com.klangbro.companion\\WebView2") || data.ends_with(L"/com.klangbro.companion/WebView2"),
         "the web view keeps its data in local application data: " + to_utf8(data));
#ifdef NDEBUG
  // Compiled only when NDEBUG is defined, so a debug build may have both switched on.
  expect(!call<BOOL>("stand_in_developer_tools") && !call<BOOL>("stand_in_context_menus"),
         "developer tools and the default context menu are off");
#endif
}

void check_messages() {
  // The echo command returns its args text unchanged as the value, so the letters must survive the
  // way to UTF-8 and back. The whole reply is compared as text, so field order and spacing count
  // too.
  expect(round_trip(PAGE, LR"({"id":7,"name":"echo","args":{"text":"å ä ö"}})") ==
             LR"({"id":7,"ok":true,"value":{"text":"å ä ö"}})",
         "a page message reaches the dispatcher and its answer comes back with the same id");
  expect(round_trip(PAGE, LR"({"id":8,"name":"fail","args":{}})") ==
             LR"({"id":8,"ok":false,"error":{"code":"NO_GAME","message":"the game was not found"}})",
         "a failure arrives as a failure object");
  expect(round_trip(PAGE, LR"({"id":9,"name":"answer_from_thread","args":{}})") ==
             LR"({"id":9,"ok":true,"value":"from another thread"})",
         "an answer from another thread arrives");
  // answer_check_command returns false for this name. Only the start of the reply is compared,
  // which leaves the wording of the error free.
  const std::wstring unknown = round_trip(PAGE, LR"({"id":10,"name":"no_such_command","args":{}})");
  expect(unknown.starts_with(LR"({"id":10,"ok":false,"error":")"), "an unknown command is refused");
  // Passing means that no reply came, so this check takes the full ten seconds of wait_until.
  expect(round_trip(L"https://example.org/", LR"({"id":11,"name":"echo","args":{}})").empty(),
         "messages from another origin are ignored");
  // The reply itself is not compared; waiting for it puts the title read below after the command's
  // answer.
  round_trip(PAGE, LR"({"id":12,"name":"companion.setTitle","args":{"text":"Set by the page"}})");
  wchar_t title[128]{};
  GetWindowTextW(main_window(), title, 128);
  expect(std::wstring(title) == L"Set by the page", "setTitle sets the window title");
}

void check_navigation_and_policy() {
  // TRUE means cancelled, so a refused address passes as it is and only the page's own address is
  // negated.
  const auto navigate = [](const wchar_t* uri) { return call<BOOL>("stand_in_navigate", uri); };
  expect(navigate(L"https://example.org/"), "navigation away is refused");
  // This address begins with the page's scheme and host, so a comparison of prefixes that did not
  // include the slash after the host would let it through.
  expect(navigate(L"https://app.klangbro.invalid.example.org/index.html"), "a look-alike host is refused");
  expect(navigate(L"file:///C:/dropped.txt"), "a dropped file does not open");
  expect(!navigate(PAGE), "the page's own files may load");
  expect(call<BOOL>("stand_in_new_window", L"https://example.org/", FALSE), "no new window opens");
  expect(call<int>("stand_in_permission") == 2, "permissions are denied");
  expect(call<BOOL>("stand_in_download_cancelled"), "downloads are cancelled");
}

// Owns copies of the response. The defaults describe a request nobody answered, so a status of 0
// fails a comparison with 200 as well.
struct Served {
  BOOL answered = FALSE;
  int status = 0;
  std::string headers;
  std::string content;
};

Served request(const wchar_t* uri) {
  return on_window_thread<Served>([uri] {
    Served served;
    const wchar_t* headers = nullptr;
    const BYTE* content = nullptr;
    UINT size = 0;
    served.answered = driver<BOOL (*)(const wchar_t*, int*, const wchar_t**, const BYTE**, UINT*)>("stand_in_request")(
        uri, &served.status, &headers, &content, &size);
    // The pointers are read only after an answer, as they may still be null otherwise, and are
    // copied before leaving the window thread.
    if (served.answered) {
      served.headers = to_utf8(headers);
      served.content.assign(reinterpret_cast<const char*>(content), size);
    }
    return served;
  });
}

void check_served_files() {
  const std::string policy(klangbro::shell::PAGE_CONTENT_SECURITY_POLICY);
  const Served page = request(PAGE);
  expect(page.answered && page.status == 200, "an embedded file is served");
  expect(page.headers.find("Content-Type: text/html") != std::string::npos, "with its content type");
  expect(page.headers.find("Content-Security-Policy: " + policy) != std::string::npos, "with the policy header");
  expect(page.content.find("<title>") != std::string::npos, "with its bytes");
  expect(request(L"https://app.klangbro.invalid/check.js?v=1").status == 200, "a query does not change the file");
  // A missing file on the page's origin must still be answered, with 404, whereas a request to
  // another origin must get no answer at all.
  const Served missing = request(L"https://app.klangbro.invalid/missing.js");
  expect(missing.answered && missing.status == 404, "a file that is not built in is not found");
  expect(!request(L"https://example.org/index.html").answered, "other origins are not answered by the window");
}

void check_title_and_size() {
  on_window_thread<bool>([] {
    driver<void (*)(const wchar_t*)>("stand_in_change_title")(L"Klangbro för datorn");
    return true;
  });
  wchar_t title[128]{};
  GetWindowTextW(main_window(), title, 128);
  expect(std::wstring(title) == L"Klangbro för datorn", "the title follows the page");

  HWND window = main_window();
  const UINT dpi = GetDpiForWindow(window);
  RECT inner{};
  GetClientRect(window, &inner);
  RECT outer{};
  GetWindowRect(window, &outer);
  // The size meant is the client area, scaled by the window's DPI: at 144 DPI, 1040 x 760 becomes
  // 1560 x 1140. A client rectangle starts at 0,0, so right and bottom are its width and height.
  expect(inner.right == MulDiv(1040, dpi, 96) && inner.bottom == MulDiv(760, dpi, 96),
         "the window opens at 1040 x 760: " + std::to_string(inner.right) + " x " + std::to_string(inner.bottom) +
             " inside " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " - " +
             std::to_string(outer.right) + "," + std::to_string(outer.bottom));
  const RECT bounds = call<RECT>("stand_in_bounds");
  expect(bounds.right == inner.right && bounds.bottom == inner.bottom, "the web view fills the window");
  // Asks for an outer size below the minimum, and the window must correct it. This leaves the
  // window resized, so the check of the opening size has to come first.
  SetWindowPos(window, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(window, &inner);
  expect(inner.right >= MulDiv(820, dpi, 96) && inner.bottom >= MulDiv(600, dpi, 96),
         "the window cannot shrink below 820 x 600: " + std::to_string(inner.right) + " x " +
             std::to_string(inner.bottom));
}

// What a later start of the program asks for: a minimised window comes back and takes the foreground. While
// minimised the web view is hidden, so the page's timers and painting rest.
void check_bring_to_front(klangbro::shell::WindowShell& shell) {
  HWND window = main_window();
  struct Seen {
    bool minimised = false;
    int view_while_minimised = -1;
    bool raised = false;
    int view_when_raised = -1;
  };
  const auto visible = [] { return driver<int (*)()>("stand_in_visible")(); };
  // Minimising, restoring and reading the state are one piece of work on the window thread, so
  // nothing else posted to that thread runs between the steps.
  const Seen seen = on_window_thread<Seen>([&shell, window, visible] {
    Seen now;
    ShowWindow(window, SW_MINIMIZE);
    now.minimised = IsIconic(window);
    now.view_while_minimised = visible();
    shell.bring_to_front("");
    now.raised = !IsIconic(window) && IsWindowVisible(window) && GetForegroundWindow() == window;
    now.view_when_raised = visible();
    return now;
  });
  expect(seen.minimised && seen.raised, "a minimised window is restored and brought to the front");
  expect(seen.view_while_minimised == 0 && seen.view_when_raised == 1,
         "the web view is hidden while the window is minimised and shown when it is restored (the view's state: " +
             std::to_string(seen.view_while_minimised) + " minimised, " + std::to_string(seen.view_when_raised) +
             " restored; 1 shown, 0 hidden, -1 never set)");
}

// Without the loader the window called the runtime's own entry point; when the stand-in's first controller met a
// removed runtime folder, the window searched once more and made a new environment.
void check_runtime_entry_point() {
  const UINT calls = call<UINT>("stand_in_internal_calls");
  // No calls means the loader was used, so there is nothing to check here and no line is printed.
  if (calls == 0) return;
  expect(call<BOOL>("stand_in_internal_check_running_instance") && call<int>("stand_in_internal_runtime_type") == 0 &&
             !call<BOOL>("stand_in_internal_options_given"),
         "the runtime's entry point is called for an installed runtime, without options");
  // With no buffer the function returns the size needed, including the closing null, or 0 when the
  // variable is not set: a value of "1" gives 2.
  const bool gone_once = GetEnvironmentVariableW(L"KLANGBRO_STAND_IN_CONTROLLER_GONE_ONCE", nullptr, 0) > 0;
  expect(calls == (gone_once ? 2u : 1u),
         "\"file not found\" from the controller leads to one new search and environment: " + std::to_string(calls));
}

void run_checks(klangbro::shell::WindowShell& shell) {
  if (!wait_until([] {
        const auto ready = driver<BOOL (*)()>("stand_in_ready");
        return ready != nullptr && ready();
      })) {
    expect(false, "the web view became ready");
  } else {
    check_script_and_first_page();
    check_runtime_entry_point();
    check_messages();
    check_navigation_and_policy();
    check_served_files();
    check_title_and_size();
    check_bring_to_front(shell);
  }
  // Sent whether or not the checks ran, so that the window closes, run_shell returns and main can
  // report.
  PostMessageW(main_window(), WM_CLOSE, 0, 0);
}

// Returning false leaves the command unhandled, and the page gets a refusal. Returning true means
// that answer has been called or will be called later.
bool answer_check_command(std::string_view name, std::string_view args, klangbro::shell::AnswerPage answer) {
  if (name == "echo") {
    answer(PageAnswer::value(std::string(args)));
  } else if (name == "fail") {
    answer(PageAnswer::failure(R"({"code":"NO_GAME","message":"the game was not found"})"));
  } else if (name == "answer_from_thread") {
    // Takes its own copy of answer, because the thread may run after this function has returned.
    std::thread([answer] { answer(PageAnswer::value(R"("from another thread")")); }).detach();
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  // A limit of 120 seconds for the whole run. _Exit ends the process without running destructors
  // or waiting for threads that may be stuck. The exit codes are 0 for passed, 1 for failed
  // checks, 3 for this limit and 4 when the shell did not run.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(120));
    std::fprintf(stderr, "FAILED: the checks did not finish\n");
    std::_Exit(3);
  }).detach();
  // The last value reappears as a folder name in the data path that check_script_and_first_page
  // expects.
  const klangbro::shell::ShellContext context{
      klangbro::shell::MAIN_WINDOW, klangbro::shell::window_check_page_files(), {}, "com.klangbro.companion"};
  // The checks get a thread of their own, because they block while the window thread does their
  // work. std::ref is needed as std::thread would otherwise copy its argument; the empty expected
  // reports success.
  const auto ran = klangbro::shell::run_shell(context, {answer_check_command, [](klangbro::shell::WindowShell& shell) {
                                                          std::thread(run_checks, std::ref(shell)).detach();
                                                          return std::expected<void, std::string>{};
                                                        }});
  if (!ran) {
    std::fprintf(stderr, "FAILED: %s\n", ran.error().c_str());
    return 4;
  }
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
