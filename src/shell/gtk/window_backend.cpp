// The module's one entry: the GTK window's run and its queue to the window thread.
#include "shell/window_backend.h"

extern "C" __attribute__((visibility("default"))) const klangbro::shell::WindowBackend* klangbro_window_backend() {
  static const klangbro::shell::WindowBackend backend{klangbro::shell::run_shell,
                                                      klangbro::shell::post_to_window_thread};
  return &backend;
}
