#pragma once
// The web site whose sound editor the program serves: its two origins and the addresses the window uses.
// The page's text module holds the same values for the page's side.
#include <array>
#include <string_view>

namespace klangbro {

inline constexpr std::array<std::string_view, 2> SITE_ORIGINS{"https://klangbro.se", "https://www.klangbro.se"};
inline constexpr std::string_view UPDATE_ADDRESS = "https://klangbro.se/api/companion/latest";
inline constexpr std::string_view DOWNLOAD_ADDRESS = "https://klangbro.se/sv/sounds/program";

// An address on one of the site's origins: the origin followed by "/" and visible ASCII only.
constexpr bool is_site_address(std::string_view address) {
  for (char c : address)
    if (c <= ' ' || c > '~') return false;
  for (std::string_view origin : SITE_ORIGINS)
    if (address.size() > origin.size() && address.starts_with(origin) && address[origin.size()] == '/') return true;
  return false;
}

}  // namespace klangbro
