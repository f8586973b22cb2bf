/*
 * Brings a WebView2 view to life inside the parent window through a chain of callbacks. start()
 * asks for an environment, on_environment() for a controller, on_controller() sizes it and fetches
 * the view, and configure() sets the view up and opens the first page. Each callback carries a
 * weak guard and does nothing once the host is gone. When the runtime's files have vanished, the
 * chain is started over once after a fresh search; other creation failures go to events_.failed. A
 * dead browser process also restarts the chain, while other process failures only reload the page.
 */
#include "shell/windows/web_view_host.h"

#include <cstdio>
#include <string>
#include <utility>

#include "shell/shell.h"
#include "shell/windows/page_origin.h"
#include "shell/windows/page_policy.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

// #0a0a0a, the page's canvas, until the page paints.
constexpr COREWEBVIEW2_COLOR BACKGROUND{255, 10, 10, 10};

// With step "controller" and E_FAIL the text ends in "(controller: 0x80004005)". The code takes
// ten characters and a terminator, so it fits the buffer.
std::string failure_text(std::string_view step, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
  return "the window's web view could not be created (" + std::string(step) + ": " + code + ")";
}

// The colour belongs to a later interface than the controller itself, so it is asked for. A
// runtime without it keeps its own background, and creation goes on.
void paint_background(ICoreWebView2Controller* controller) {
  ComPtr<ICoreWebView2Controller2> with_colour;
  if (SUCCEEDED(controller->QueryInterface(__uuidof(ICoreWebView2Controller2),
                                           reinterpret_cast<void**>(with_colour.GetAddressOf())))) {
    with_colour->put_DefaultBackgroundColor(BACKGROUND);
  }
}

}  // namespace

// The host holds its own copy of the loader, because a fresh search writes its result into
// loader_. The message target is kept by reference only.
WebViewHost::WebViewHost(HWND parent, RuntimeLoader loader, std::filesystem::path data_folder, PageSource source,
                         const PageMessageTarget& messages, WebViewEvents events)
    : parent_(parent),
      loader_(loader),
      data_folder_(std::move(data_folder)),
      source_(source),
      messages_(messages),
      events_(std::move(events)) {}

WebViewHost::~WebViewHost() { close_view(); }

void WebViewHost::start() {
  auto created = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [guard = guard(), this](HRESULT result, ICoreWebView2Environment* environment) {
        if (!guard.expired()) on_environment(result, environment);
        return S_OK;
      });
  const HRESULT started = start_environment(loader_, data_folder_.wstring(), created.Get());
  // This catches a failure to begin at all; a failure found later arrives at on_environment()
  // instead.
  if (FAILED(started) && !retried_after_update(started)) events_.failed(failure_text("environment", started));
}

bool WebViewHost::retried_after_update(HRESULT result) {
  if (!runtime_files_gone(result) || searched_again_) return false;
  // Set before the search, so that a search that finds nothing also uses up the one try.
  searched_again_ = true;
  if (!find_runtime_again(loader_)) return false;
  // Started again from the window's own loop, outside the runtime's call that reported the failure.
  post_to_window_thread([guard = guard(), this] {
    if (guard.expired()) return;
    // The failed try may already have stored an environment from the old runtime, so it is dropped
    // first.
    close_view();
    start();
  });
  return true;
}

void WebViewHost::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) && retried_after_update(result)) return;
  if (FAILED(result) || environment == nullptr) return events_.failed(failure_text("environment", result));
  environment_ = environment;
  auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [guard = guard(), this](HRESULT created_result, ICoreWebView2Controller* controller) {
        if (!guard.expired()) on_controller(created_result, controller);
        return S_OK;
      });
  const HRESULT started = environment_->CreateCoreWebView2Controller(parent_, created.Get());
  if (FAILED(started) && !retried_after_update(started)) events_.failed(failure_text("controller", started));
}

void WebViewHost::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) && retried_after_update(result)) return;
  if (FAILED(result) || controller == nullptr) return events_.failed(failure_text("controller", result));
  // A later update may again leave the runtime's folder behind; each time earns one fresh search.
  searched_again_ = false;
  controller_ = controller;
  paint_background(controller);
  RECT bounds{};
  // Size and visibility are read from the window now, because fit() and show() do nothing while
  // there is no controller.
  GetClientRect(parent_, &bounds);
  controller_->put_Bounds(bounds);
  controller_->put_IsVisible(IsIconic(parent_) ? FALSE : TRUE);
  ComPtr<ICoreWebView2> view;
  HRESULT configured = controller_->get_CoreWebView2(&view);
  if (SUCCEEDED(configured)) configured = configure(view.Get());
  if (FAILED(configured)) events_.failed(failure_text("view", configured));
}

HRESULT WebViewHost::configure(ICoreWebView2* view) {
  // Policy and page files must be in place before anything is opened; a failure here returns
  // before any navigation.
  if (const HRESULT applied = apply_page_policy(view); FAILED(applied)) return applied;
  if (const HRESULT served = serve_page_files(view, environment_.Get(), source_); FAILED(served)) return served;
  watch_title(view);
  watch_processes(view);
  // on_process_failed() reloads through this pointer, and close_view() empties it.
  channel_->view = view;
  // The first page is opened only once the page API script is registered, so that it runs there too.
  const std::string first = page_address(source_.first_page);
  ComPtr<ICoreWebView2> kept(view);
  return connect_page_messages(view, messages_, channel_, [guard = guard(), this, kept, first](HRESULT result) {
    if (guard.expired()) return;
    if (FAILED(result)) return events_.failed(failure_text("page script", result));
    kept->Navigate(to_wide(first).c_str());
  });
}

void WebViewHost::watch_title(ICoreWebView2* view) {
  auto changed = make_handler<ICoreWebView2DocumentTitleChangedEventHandler>(
      [guard = guard(), this](ICoreWebView2* sender, IUnknown*) {
        LPWSTR title = nullptr;
        if (!guard.expired() && SUCCEEDED(sender->get_DocumentTitle(&title))) {
          events_.title_changed(take_co_string(title));
        }
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_DocumentTitleChanged(changed.Get(), &token);
}

void WebViewHost::watch_processes(ICoreWebView2* view) {
  auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      [guard = guard(), this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        // Stays in force if the kind cannot be read, which leads to the fullest recovery:
        // everything is made again.
        COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
        args->get_ProcessFailedKind(&kind);
        // Handled outside the runtime's own call: the reply may show a message box.
        post_to_window_thread([guard, this, kind] {
          if (!guard.expired()) on_process_failed(kind);
        });
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_ProcessFailed(failed.Get(), &token);
}

void WebViewHost::on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  events_.stopped();
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    // The whole browser is gone with its views: everything is made again.
    close_view();
    start();
  } else if (channel_->view) {
    channel_->view->Reload();
  }
}

void WebViewHost::fit(RECT bounds) {
  if (controller_) controller_->put_Bounds(bounds);
}

void WebViewHost::show(bool visible) {
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

// Works on a half-made view too, since each pointer may be empty. The controller is closed before
// its reference is dropped.
void WebViewHost::close_view() {
  channel_->view.Reset();
  if (controller_) controller_->Close();
  controller_.Reset();
  environment_.Reset();
}

}  // namespace klangbro::shell::windows
