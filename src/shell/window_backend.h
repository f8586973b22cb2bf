#pragma once
// The window's back end as a module of its own, as the Linux program has it: the toolkit and its web view
// bring well over a hundred libraries, which the system would otherwise read before the program's first line
// runs. The program loads the module once its bridge serves and its archives' states are being worked out.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace klangbro::shell {

struct WindowBackend {
  std::expected<void, std::string> (*run_shell)(const ShellContext& context, ShellHooks hooks);
  void (*post_to_window_thread)(std::function<void()> task);
};

inline constexpr std::string_view WINDOW_BACKEND_ENTRY = "klangbro_window_backend";
// Beside the program in a build folder; installed, in a folder of the program's own under lib/ (a folder below
// it, since a Debian package with a library right under a folder of /usr/lib calls ldconfig for it, which a
// module needs no more than a package needs the scripts).
inline constexpr std::string_view WINDOW_MODULE_FILE = "klangbro-companion-window.so";
inline constexpr std::string_view WINDOW_MODULE_INSTALLED_FOLDER = "../lib/klangbro-companion/window";

}  // namespace klangbro::shell

extern "C" const klangbro::shell::WindowBackend* klangbro_window_backend();
