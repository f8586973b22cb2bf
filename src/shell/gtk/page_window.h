#pragma once
// The one window: a GtkWindow holding the web view that shows the built-in page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/page_scheme.h"
#include "shell/shell.h"

namespace klangbro::shell::gtk {

class PageWindow final : public WindowShell {
 public:
  // Creates the window from the context, shows it and starts loading the first page.
  PageWindow(const ShellContext& context, CommandHandler on_command);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  void set_title(std::string_view title) override;
  void choose_folder(std::optional<std::filesystem::path> start, std::string title,
                     std::function<void(std::optional<std::filesystem::path>)> done) override;
  void bring_to_front(std::string_view activation_token) override;

 private:
  WebKitWebView* create_view();
  void create_window(const ShellContext& context);

  PageSource source_;
  PageMessageTarget messages_;
  PageOrigin origin_{source_, messages_};
  WebKitWebContext* web_context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
};

}  // namespace klangbro::shell::gtk
