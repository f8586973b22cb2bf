/*
 * Starts the shell on Windows, runs it until its window closes and returns a failure as text.
 * run_shell goes through COM, the WebView2 runtime, the data folder, the windows and the setup
 * hook in that order, since each step needs earlier ones, and enters the message loop last. A step
 * that fails returns early.
 */
#include <windows.h>
#include <objbase.h>

#include <utility>

#include "platform/system.h"
#include "shell/shell.h"
#include "shell/startup_texts.h"
#include "shell/windows/native_message.h"
#include "shell/windows/page_window.h"
#include "shell/windows/runtime_loader.h"
#include "shell/windows/window_thread.h"

namespace klangbro::shell {

namespace {

// COM on the window thread for the lifetime of the run: WebView2 and the shell's dialogs need it.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    // Only a successful CoInitializeEx may be balanced; a failed one added nothing to undo.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ready() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

void report_missing_runtime() {
  windows::show_native_message(missing_runtime_message(windows::user_language()), MB_ICONERROR);
}

std::expected<std::filesystem::path, std::string> web_view_data_folder(const ShellContext& context) {
  const auto local = platform::local_app_data_folder();
  if (!local) return std::unexpected("the local application-data folder is unknown: " + local.error().message());
  // The identifier goes through u8string so that the path reads it as UTF-8 and not in the
  // system's code page.
  return *local / std::filesystem::path(std::u8string(context.identifier.begin(), context.identifier.end())) /
         "WebView2";
}

void run_message_loop() {
  MSG message{};
  // GetMessageW returns 0 for WM_QUIT but -1 on an error, so a plain truth test would go on with
  // an invalid message.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

std::expected<void, std::string> run_shell(const ShellContext& context, ShellHooks hooks) {
  // Declared first and so destroyed last, after the window and its web view have let go of their
  // COM objects.
  const ComApartment com;
  if (!com.ready()) return std::unexpected(std::string("the window system could not be reached (COM)"));
  const auto loader = windows::load_webview2_runtime();
  if (!loader) {
    report_missing_runtime();
    return std::unexpected(loader.error());
  }
  const auto data_folder = web_view_data_folder(context);
  if (!data_folder) return std::unexpected(data_folder.error());

  const windows::TaskWindow tasks;
  windows::PageWindow window(context, std::move(hooks.on_command), *loader, *data_folder);
  window.on_session_end(std::move(hooks.session_ending));
  if (!tasks.ready() || !window.created()) {
    return std::unexpected(std::string("the window system could not be reached (no window)"));
  }
  if (hooks.setup) {
    // Page messages are only handled inside the run loop, so no command can arrive before this returns.
    if (auto ready = hooks.setup(window); !ready) return std::unexpected(ready.error());
  }
  run_message_loop();
  // The loop also ends when the window closes itself over a web view that could not be made; this
  // tells that from the user closing it.
  if (window.failure()) return std::unexpected(*window.failure());
  return {};
}

}  // namespace klangbro::shell
