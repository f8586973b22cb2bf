#pragma once
// The one window: a Win32 window at the configured size, with the program's icons and a dark background
// until the page paints, holding the web view that shows the built-in page.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/page_protocol.h"
#include "shell/shell.h"
#include "shell/windows/runtime_loader.h"
#include "shell/windows/web_view_host.h"

namespace klangbro::shell::windows {

class PageWindow final : public WindowShell {
 public:
  // Creates and shows the window and starts its web view; the view's data lives in data_folder.
  PageWindow(const ShellContext& context, CommandHandler on_command, RuntimeLoader loader,
             std::filesystem::path data_folder);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  bool created() const { return window_ != nullptr; }
  // Runs when the session ends, before the system ends the process (the run loop does not return then).
  void on_session_end(std::function<void()> ending) { session_ending_ = std::move(ending); }
  // Why the window closed by itself, when its web view could not be made.
  const std::optional<std::string>& failure() const { return failure_; }

  void set_title(std::string_view title) override;
  void choose_folder(std::optional<std::filesystem::path> start, std::string title,
                     std::function<void(std::optional<std::filesystem::path>)> done) override;
  void bring_to_front(std::string_view activation_token) override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void create_window(const WindowConfig& config);
  void size_to_config();
  void set_icons();
  void fail(const std::string& reason);

  WindowConfig config_;
  PageMessageTarget messages_;
  HBRUSH background_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<WebViewHost> web_view_;
  std::optional<std::string> failure_;
  std::function<void()> session_ending_;
};

}  // namespace klangbro::shell::windows
