/*
 * Builds the window around one web view and keeps the two in step until they close. The
 * constructor's order counts: the context gets its scheme and download rule first, then the view
 * is created in it, then the window takes the view in, and only then does the first page load. The
 * user closing the window and the destructor both end in the "destroy" handler, which clears
 * window_; the methods that change the title or raise the window test it first.
 */
#include "shell/gtk/page_window.h"

#include <string>
#include <utility>

#include "shell/gtk/folder_picker.h"
#include "shell/gtk/page_calls.h"
#include "shell/gtk/page_policy.h"
#include "shell/gtk/window_icons.h"

namespace klangbro::shell::gtk {

namespace {

// Dividing by 255.0 keeps the fractions: 51 becomes 0.2 and 255 becomes 1.0, where whole-number
// division would give 0 for 51. The alpha of 1.0 makes the colour opaque.
GdkRGBA rgba_of(Rgb colour) { return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0}; }

}  // namespace

// The title callback captures this, and origin_ refers to source_ and messages_, so the object
// must stay where it was built; copying is deleted for the class. The members are declared in the
// order they depend on each other.
PageWindow::PageWindow(const ShellContext& context, CommandHandler on_command)
    : source_{context.page_files, context.window.page, context.window.content_security_policy},
      messages_{std::move(on_command), [this](const std::string& title) { set_title(title); }} {
  // Nothing the page does is kept on disk: no cookies, storage or cache under the user's home.
  web_context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Must come before the load below, or WebKit would not know the scheme of the page's address.
  register_page_scheme(web_context_, origin_);
  refuse_downloads(web_context_);
  view_ = create_view();
  create_window(context);
  webkit_web_view_load_uri(view_, page_address(context.window.page).c_str());
}

PageWindow::~PageWindow() {
  // Skipped when the user has already closed the window. Destroying it takes the view along as its
  // child, and the "destroy" handler still finds this object alive. The context goes last.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(web_context_);
}

WebKitWebView* PageWindow::create_view() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  inject_page_api(manager);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", manager, nullptr));
  // The view holds its own reference to the manager. The view itself starts with a floating
  // reference, which the window takes over in create_window.
  g_object_unref(manager);
  apply_page_policy(view);
  return view;
}

void PageWindow::create_window(const ShellContext& context) {
  const WindowConfig& config = context.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window_), std::string(config.label).c_str());
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_resizable(window_, config.resizable);
  GdkGeometry smallest{};
  smallest.min_width = config.min_width;
  smallest.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &smallest, GDK_HINT_MIN_SIZE);
  set_window_icons(window_, context.icons);

  const GdkRGBA background = rgba_of(config.background);
  webkit_web_view_set_background_color(view_, &background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Closing the window ends the run loop; the widget is gone afterwards. (A window dropped because the
  // setup step failed goes before any run loop has started.)
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     // Cleared before the run loop is told to quit, so a late title change or
                     // raise request finds null and does nothing.
                     static_cast<PageWindow*>(self)->window_ = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  gtk_widget_show_all(GTK_WIDGET(window_));
  // Typing then reaches the page without a click first.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void PageWindow::set_title(std::string_view title) {
  if (window_) gtk_window_set_title(window_, std::string(title).c_str());
}

void PageWindow::choose_folder(std::optional<std::filesystem::path> start, std::string title,
                               std::function<void(std::optional<std::filesystem::path>)> done) {
  show_folder_picker(window_, start, title, std::move(done));
}

// Without a token the window is still presented, but the window system decides alone whether it
// gets the focus.
void PageWindow::bring_to_front(std::string_view activation_token) {
  if (!window_) return;
  // With the token the window system sees the user's own request, not a program stealing the focus.
  if (!activation_token.empty()) gtk_window_set_startup_id(window_, std::string(activation_token).c_str());
  gtk_window_present(window_);
}

}  // namespace klangbro::shell::gtk
