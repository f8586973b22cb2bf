#pragma once
// The web view inside the window: created step by step by the runtime (environment, controller, view),
// configured, pointed at the first page, and created again when its browser process dies.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/page_protocol.h"
#include "shell/windows/page_messages.h"
#include "shell/windows/page_resources.h"
#include "shell/windows/runtime_loader.h"

namespace klangbro::shell::windows {

struct WebViewEvents {
  std::function<void(const std::string& title)> title_changed;
  // The view cannot be created at all; the text says why.
  std::function<void(const std::string& reason)> failed;
  // Its browser or page process stopped; the view comes back by itself.
  std::function<void()> stopped;
};

class WebViewHost {
 public:
  // Everything given must outlive the host. Call start() once the parent window exists.
  WebViewHost(HWND parent, RuntimeLoader loader, std::filesystem::path data_folder, PageSource source,
              const PageMessageTarget& messages, WebViewEvents events);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  void start();
  void fit(RECT bounds);
  // Shown or hidden with the window (minimised); the page sees it as its visibility.
  void show(bool visible);

 private:
  // After "file not found" from the runtime: one fresh search and one more start; false when not retried.
  bool retried_after_update(HRESULT result);
  void on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void on_controller(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT configure(ICoreWebView2* view);
  void watch_title(ICoreWebView2* view);
  void watch_processes(ICoreWebView2* view);
  void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void close_view();
  std::weak_ptr<int> guard() const { return alive_; }

  HWND parent_;
  RuntimeLoader loader_;
  std::filesystem::path data_folder_;
  PageSource source_;
  const PageMessageTarget& messages_;
  WebViewEvents events_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<ReplyChannel> channel_ = std::make_shared<ReplyChannel>();
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  bool searched_again_ = false;
};

}  // namespace klangbro::shell::windows
