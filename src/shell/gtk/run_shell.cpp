#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <string>
#include <utility>

#include "shell/gtk/page_window.h"
#include "shell/shell.h"

namespace klangbro::shell {

namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Asked to end (SIGTERM from the session or a service manager, SIGINT from a terminal): the run loop ends as
// when the window is closed, so the program tidies up on its way out instead of vanishing.
gboolean end_run_loop(gpointer) {
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void post_to_window_thread(std::function<void()> task) {
  // The default main context is the window thread's; adding a source to it is safe from any thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)), free_posted);
}

std::expected<void, std::string> run_shell(const ShellContext& context, ShellHooks hooks) {
  // The window's class (X11) and application id (Wayland) come from the program's name, given before GTK
  // starts; GTK makes a class of its own from it (capitalised) at start, so the class is set again after.
  const std::string application_id(context.window.application_id);
  if (!application_id.empty()) g_set_prgname(application_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(std::string("the window system could not be reached (is a display available?)"));
  }
  if (!application_id.empty()) gdk_set_program_class(application_id.c_str());
  gtk::PageWindow window(context, std::move(hooks.on_command));
  if (hooks.setup) {
    // Page messages are only handled inside the run loop, so no command can arrive before this returns.
    if (auto ready = hooks.setup(window); !ready) return std::unexpected(ready.error());
  }
  const guint on_term = g_unix_signal_add(SIGTERM, end_run_loop, nullptr);
  const guint on_interrupt = g_unix_signal_add(SIGINT, end_run_loop, nullptr);
  // Asked to end while the program was starting (the bridge already serving): the run ends at once. A later
  // request reaches the handlers just added.
  if (!hooks.end_requested_early || !hooks.end_requested_early()) gtk_main();
  g_source_remove(on_term);
  g_source_remove(on_interrupt);
  return {};
}

}  // namespace klangbro::shell
