/*
 * Ties a web view to its own page by answering WebKit's signals with refusals. Navigations and new
 * windows pass through the shared verdicts of the navigation policy; this code reads the address
 * and the user gesture from WebKit's decision and applies the result. Permission requests are
 * denied, the context menu is thinned out and the risky settings are switched off. Downloads are
 * signalled by the web context and not by the view, so they need refuse_downloads as well as
 * apply_page_policy.
 */
#include "shell/gtk/page_policy.h"

#include <string>
#include <string_view>

#include "platform/system.h"
#include "shell/navigation_policy.h"
#include "shell/window_config.h"

namespace klangbro::shell::gtk {

namespace {

// The returned view points into the request's own string, so it must not outlive the decision. A
// missing address becomes an empty view, which the origin check refuses.
std::string_view address_of(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr ? std::string_view(uri) : std::string_view();
}

bool navigation_allowed(WebKitNavigationPolicyDecision* decision) {
  const std::string page_origin = std::string(PAGE_SCHEME) + "://" + std::string(PAGE_HOST);
  return shell::navigation_allowed(page_origin, address_of(decision));
}

// An address goes to the browser only when it is the site's and a user gesture caused the request;
// a script opening a window by itself gets nothing. Whether the browser could be started is not
// reported.
void open_site_link_in_browser(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const std::string_view address = address_of(decision);
  if (new_window_action(address, webkit_navigation_action_is_user_gesture(action)) == NewWindowAction::OpenInBrowser) {
    (void)platform::open_in_browser(address);
  }
}

// TRUE means the decision was made here, by use or ignore; FALSE leaves it to WebKit's default
// handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Also catches a dropped file, which WebKit would otherwise open in place of the page.
      if (navigation_allowed(WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      open_site_link_in_browser(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // Ignored in both cases: even a link passed to the browser must not open a window here as
      // well.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // Content the view cannot display is dropped here; supported types fall through to WebKit's
      // default, which loads them.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Keeps Copy (the code and the folder lines are meant to be copied); drops reload, inspect, open link...
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  // Removing an item changes the menu's own list, so the loop walks a shallow copy. The copy owns
  // no items, hence the plain g_list_free.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_COPY) {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  // TRUE keeps the menu from showing. With no Copy item left, say after a click on empty space,
  // that avoids an empty popup.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// Changes the settings object the view already has, so other properties keep their values. Scripts
// can open no window without a user gesture, file addresses gain no extra reach, and swipes do not
// move through the history.
void restrict_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_modal_dialogs(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

}  // namespace

void apply_page_policy(WebKitWebView* view) {
  restrict_settings(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  // Not a drop target at all: a file dragged onto the window neither opens nor reaches the page.
  gtk_drag_dest_unset(GTK_WIDGET(view));
}

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace klangbro::shell::gtk
