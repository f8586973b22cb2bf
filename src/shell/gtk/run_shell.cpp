#include <gtk/gtk.h>

#include <utility>

#include "shell/gtk/page_window.h"
#include "shell/shell.h"

namespace klangbro::shell {

std::expected<void, std::string> run_shell(const ShellContext& context, ShellHooks hooks) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(std::string("the window system could not be reached (is a display available?)"));
  }
  gtk::PageWindow window(context, std::move(hooks.on_command));
  if (hooks.setup) {
    // Page messages are only handled inside the run loop, so no command can arrive before this returns.
    if (auto ready = hooks.setup(window); !ready) return std::unexpected(ready.error());
  }
  gtk_main();
  return {};
}

}  // namespace klangbro::shell
