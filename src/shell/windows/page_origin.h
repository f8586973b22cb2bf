#pragma once
// The origin the built-in page is served from in WebView2. The runtime offers no scheme of the program's
// own without more interfaces than the window needs, so the page lives on an https host that the window
// answers itself; the reserved .invalid name never reaches a network, even if nothing answered.
#include <string>
#include <string_view>

#include "shell/navigation_policy.h"

namespace klangbro::shell::windows {

inline constexpr std::string_view PAGE_ORIGIN = "https://app.klangbro.invalid";

// Whether the address is on the page's origin ("https://app.klangbro.invalid/..." exactly).
inline bool is_page_address(std::string_view address) { return is_on_origin(PAGE_ORIGIN, address); }

inline std::string page_address(std::string_view file_name) {
  return std::string(PAGE_ORIGIN) + "/" + std::string(file_name);
}

}  // namespace klangbro::shell::windows
