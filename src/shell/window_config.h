#pragma once
// The one window and what its page may load: every value of the window's configuration in one place.
#include <cstdint>
#include <string_view>

namespace klangbro::shell {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct WindowConfig {
  std::string_view label;
  // The desktop's name for the program: the window's class and application id, which the installed menu
  // entry (named after it) matches, so that the dock shows the program's icon.
  std::string_view application_id;
  std::string_view title;  // until the page sets its own
  std::string_view page;   // the built-in page file opened first
  int width = 0;           // inner size in logical pixels
  int height = 0;
  int min_width = 0;  // no largest size
  int min_height = 0;
  bool resizable = true;
  Rgb background;  // shown before the page paints
  std::string_view content_security_policy;
};

// The page is served from the program's own origin: PAGE_SCHEME://PAGE_HOST/<file>.
inline constexpr std::string_view PAGE_SCHEME = "klangbro";
inline constexpr std::string_view PAGE_HOST = "app";

// Scripts fall under default-src, so no inline script runs; the site's two origins are there for the
// page's update check and nothing else remote is reachable.
inline constexpr std::string_view PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' data:; "
    "connect-src 'self' https://klangbro.se https://www.klangbro.se";

inline constexpr WindowConfig MAIN_WINDOW{
    .label = "main",
    .application_id = "com.klangbro.companion",
    .title = "Klangbro",
    .page = "index.html",
    .width = 1040,
    .height = 760,
    .min_width = 820,
    .min_height = 600,
    .resizable = true,
    .background = {10, 10, 10},
    .content_security_policy = PAGE_CONTENT_SECURITY_POLICY,
};

}  // namespace klangbro::shell
