#pragma once
// What the page may do beyond showing itself: nothing but stay on its own origin. No navigation away, no
// new windows (the site's own links open in the user's browser), no downloads, no permissions; developer
// tools and the default context menu only in debug builds.
#include "shell/windows/webview2.h"

namespace klangbro::shell::windows {

HRESULT apply_page_policy(ICoreWebView2* view);

}  // namespace klangbro::shell::windows
