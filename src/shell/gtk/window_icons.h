#pragma once
// The window icon from the built-in PNG images.
#include <span>

#include <gtk/gtk.h>

#include "shell/embedded_file.h"

namespace klangbro::shell::gtk {

// Images that cannot be read are left out; with none, the window keeps the system's icon.
void set_window_icons(GtkWindow* window, std::span<const EmbeddedFile> pngs);

}  // namespace klangbro::shell::gtk
