#include "shell/windows/page_policy.h"

#include <string>

#include "platform/system.h"
#include "shell/navigation_policy.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/page_origin.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

#ifdef NDEBUG
constexpr BOOL DEVELOPER_FEATURES = FALSE;
#else
constexpr BOOL DEVELOPER_FEATURES = TRUE;
#endif

template <class Args>
std::string uri_of(Args* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return {};
  return take_co_string(uri);
}

// Also catches a dropped file, which would otherwise open in place of the page.
HRESULT stay_on_page(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
  if (!navigation_allowed(PAGE_ORIGIN, uri_of(args))) args->put_Cancel(TRUE);
  return S_OK;
}

// Handled without a new view: nothing opens in a window of the program. A link the user follows to the
// site itself (the update chip's "get it") opens in the user's browser.
HRESULT refuse_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);
  BOOL by_user = FALSE;
  args->get_IsUserInitiated(&by_user);
  const std::string uri = uri_of(args);
  if (new_window_action(uri, by_user != FALSE) == NewWindowAction::OpenInBrowser) (void)platform::open_in_browser(uri);
  return S_OK;
}

HRESULT deny_permission(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
  return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT cancel_download(ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
  args->put_Cancel(TRUE);
  args->put_Handled(TRUE);
  return S_OK;
}

HRESULT restrict_settings(ICoreWebView2* view) {
  ComPtr<ICoreWebView2Settings> settings;
  const HRESULT found = view->get_Settings(&settings);
  if (FAILED(found)) return found;
  settings->put_AreDevToolsEnabled(DEVELOPER_FEATURES);
  settings->put_AreDefaultContextMenusEnabled(DEVELOPER_FEATURES);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);
  return S_OK;
}

// Downloads have their own event since ICoreWebView2_4; a runtime without it cannot start one from the page
// either, since every navigation away is cancelled.
void refuse_downloads(ICoreWebView2* view) {
  ComPtr<ICoreWebView2_4> with_downloads;
  if (FAILED(
          view->QueryInterface(__uuidof(ICoreWebView2_4), reinterpret_cast<void**>(with_downloads.GetAddressOf())))) {
    return;
  }
  EventRegistrationToken token{};
  with_downloads->add_DownloadStarting(make_handler<ICoreWebView2DownloadStartingEventHandler>(cancel_download).Get(),
                                       &token);
}

}  // namespace

HRESULT apply_page_policy(ICoreWebView2* view) {
  if (const HRESULT restricted = restrict_settings(view); FAILED(restricted)) return restricted;
  EventRegistrationToken token{};
  const auto navigation = make_handler<ICoreWebView2NavigationStartingEventHandler>(stay_on_page);
  view->add_NavigationStarting(navigation.Get(), &token);
  view->add_FrameNavigationStarting(navigation.Get(), &token);
  view->add_NewWindowRequested(make_handler<ICoreWebView2NewWindowRequestedEventHandler>(refuse_new_window).Get(),
                               &token);
  view->add_PermissionRequested(make_handler<ICoreWebView2PermissionRequestedEventHandler>(deny_permission).Get(),
                                &token);
  refuse_downloads(view);
  return S_OK;
}

}  // namespace klangbro::shell::windows
