#pragma once
// What the page may do beyond showing itself: nothing but stay on the program's own origin.
#include <webkit2/webkit2.h>

namespace klangbro::shell::gtk {

// Settings and signal handlers of the view: no navigation away from the page's origin, no new windows, no
// downloads, no permissions (camera, location, notifications...), no drops, a context menu for copying only.
void apply_page_policy(WebKitWebView* view);

// Downloads of any kind are cancelled in this context.
void refuse_downloads(WebKitWebContext* context);

}  // namespace klangbro::shell::gtk
