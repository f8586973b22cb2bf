/*
 * Owns the Win32 window and passes its messages on to the web view inside it. The constructor
 * creates the window first, since the view needs its handle, and then starts the view, whose
 * events come back as a new title, a failure or a warning. procedure finds the object behind a
 * window handle and calls on_message. The methods share window_, which is null until creation has
 * returned and again from WM_DESTROY on.
 */
#include "shell/windows/page_window.h"

#include <utility>

#include "shell/startup_texts.h"
#include "shell/windows/folder_picker.h"
#include "shell/windows/native_message.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"KlangbroPageWindow";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
constexpr int ICON_RESOURCE = 1;

// The outer size of a window whose inner size is the logical size at this DPI.
SIZE outer_size(int width, int height, UINT dpi) {
  // At 144 DPI, one and a half times the default of 96, a width of 1000 becomes 1000 * 144 / 96 =
  // 1500 before the frame is added.
  RECT frame{0, 0, MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
             MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  AdjustWindowRectExForDpi(&frame, WINDOW_STYLE, FALSE, 0, dpi);
  // The adjusted frame reaches to negative coordinates on the left and top, so the size is the
  // distance between its edges.
  return {frame.right - frame.left, frame.bottom - frame.top};
}

HICON load_icon(int metric, UINT dpi) {
  const int side = GetSystemMetricsForDpi(metric, dpi);
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ICON_RESOURCE), IMAGE_ICON, side, side, 0));
}

}  // namespace

PageWindow::PageWindow(const ShellContext& context, CommandHandler on_command, RuntimeLoader loader,
                       std::filesystem::path data_folder)
    : config_(context.window), messages_{std::move(on_command), [this](const std::string& title) {
                                           set_title(title);
                                         }} {
  const Rgb colour = config_.background;
  // Made before create_window, which puts it into the window class.
  background_ = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
  create_window(config_);
  // The object stays usable without a view; created() tells the caller that there is no window.
  if (window_ == nullptr) return;
  const PageSource source{context.page_files, config_.page, config_.content_security_policy};
  web_view_ = std::make_unique<WebViewHost>(
      window_, loader, std::move(data_folder), source, messages_,
      WebViewEvents{
          .title_changed = [this](const std::string& title) { set_title(title); },
          .failed = [this](const std::string& reason) { fail(reason); },
          .stopped = [] { show_native_message(browser_stopped_message(user_language()), MB_ICONWARNING); },
      });
  web_view_->start();
}

PageWindow::~PageWindow() {
  // The view goes before the window it sits in. DestroyWindow then sends WM_DESTROY while this
  // object is still whole, and on_message sets window_ to null.
  web_view_.reset();
  if (window_ != nullptr) DestroyWindow(window_);
  if (background_ != nullptr) DeleteObject(background_);
}

void PageWindow::create_window(const WindowConfig& config) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = background_;
  // The class icons use the system's DPI, as no window exists yet; set_icons replaces them for the
  // window's own monitor.
  type.hIcon = load_icon(SM_CXICON, GetDpiForSystem());
  type.hIconSm = load_icon(SM_CXSMICON, GetDpiForSystem());
  type.lpszClassName = WINDOW_CLASS;
  RegisterClassExW(&type);
  const std::wstring title = to_wide(config.title);
  // Created hidden at the system's position, then sized for the DPI of the monitor it landed on.
  window_ = CreateWindowExW(0, WINDOW_CLASS, title.c_str(), WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, type.hInstance, this);
  if (window_ == nullptr) return;
  size_to_config();
  set_icons();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void PageWindow::size_to_config() {
  const SIZE size = outer_size(config_.width, config_.height, GetDpiForWindow(window_));
  // SWP_NOMOVE makes the two zeros for the position count for nothing, so the window stays where
  // the system put it.
  SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PageWindow::set_icons() {
  const UINT dpi = GetDpiForWindow(window_);
  if (HICON big = load_icon(SM_CXICON, dpi)) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = load_icon(SM_CXSMICON, dpi)) {
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
}

LRESULT CALLBACK PageWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // lpCreateParams is the this pointer given to CreateWindowExW. It is stored with the window
  // here, so that later messages, which do not carry it, can find the object.
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // While CreateWindowExW is still running the pointer is already stored but window_ is not yet
  // set, and on_message works with window_. The same test sends messages that follow WM_DESTROY to
  // the default handling.
  if (self == nullptr || self->window_ == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->on_message(message, wparam, lparam);
}

LRESULT PageWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // Worked out on each request, so the limit follows the window to a monitor with another DPI.
      const SIZE smallest = outer_size(config_.min_width, config_.min_height, GetDpiForWindow(window_));
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {smallest.cx, smallest.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      // The system's suggested rectangle fits the new DPI. The change of size brings a WM_SIZE,
      // which fits the view again.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      set_icons();
      return 0;
    }
    case WM_SIZE: {
      RECT inner{};
      GetClientRect(window_, &inner);
      // The view is not told of a minimised window by itself; hidden, its page rests (visibilityState).
      if (web_view_) web_view_->show(wparam != SIZE_MINIMIZED);
      // The first WM_SIZE messages come while the constructor is still creating the window, before
      // there is a view. A minimised window has no useful inner size, so the view keeps its last
      // one.
      if (web_view_ && wparam != SIZE_MINIMIZED) web_view_->fit(inner);
      return 0;
    }
    // wparam is FALSE when the end of the session was called off; the hook does not run then.
    case WM_ENDSESSION:
      // The process ends after this returns, without the run loop coming back.
      if (wparam != FALSE && session_ending_) session_ending_();
      return 0;
    // With window_ null, set_title and bring_to_front do nothing from here on, so late calls do
    // not reach a dead handle.
    case WM_DESTROY:
      // Closing the window ends the run loop.
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void PageWindow::set_title(std::string_view title) {
  if (window_ != nullptr) SetWindowTextW(window_, to_wide(title).c_str());
}

void PageWindow::choose_folder(std::optional<std::filesystem::path> start, std::string title,
                               std::function<void(std::optional<std::filesystem::path>)> done) {
  show_folder_picker(window_, std::move(start), std::move(title), std::move(done));
}

void PageWindow::bring_to_front(std::string_view) {
  if (window_ == nullptr) return;
  // The later start has already let this process take the foreground (through the raise request), which is
  // Windows' own form of the desktop's activation token.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

void PageWindow::fail(const std::string& reason) {
  // Set before the box is shown, because the box dispatches messages while it is open and a second
  // failure could arrive then. The first reason is kept and the user sees one box.
  if (failure_) return;
  failure_ = reason;
  show_native_message(missing_runtime_message(user_language()), MB_ICONERROR);
  // The user may have closed the window while the box was open, hence the test. Destroying it
  // posts the quit message, which ends the run loop and lets run_shell return failure_.
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace klangbro::shell::windows
