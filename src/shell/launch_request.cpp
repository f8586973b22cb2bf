/*
 * Judges the command line without acting on it: no arguments or exactly the open link pass, and
 * anything else becomes an error text that shows the first argument escaped.
 */
#include "shell/launch_request.h"

#include <cstdio>
#include <string>

namespace klangbro::shell {

namespace {

// Counts input bytes, not output: 200 bytes that all need escaping give 800 characters, plus the
// dots.
constexpr std::size_t MAX_SHOWN = 200;

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Schemes compare without regard to case.
bool has_link_scheme(std::string_view argument) {
  // The scheme has 18 characters, so index 18 must hold the colon. The size test comes first
  // because it makes that index valid.
  if (argument.size() <= LINK_SCHEME.size() || argument[LINK_SCHEME.size()] != ':') return false;
  for (std::size_t i = 0; i < LINK_SCHEME.size(); ++i)
    if (lower_ascii(argument[i]) != LINK_SCHEME[i]) return false;
  return true;
}

// What follows the colon must be exactly "open": no slashes, query, fragment or other case.
bool is_open_link(std::string_view argument) {
  // KLANGBRO-Companion:open passes; klangbro-companion:Open does not.
  return has_link_scheme(argument) && argument.substr(LINK_SCHEME.size()) == OPEN_LINK.substr(LINK_SCHEME.size());
}

}  // namespace

std::string escaped_for_message(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
    // Unsigned, so that a byte such as 0xe9 is not negative and prints as two digits.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The backslash is escaped too, so a literal \x0a in the input cannot pass for an escaped line
    // feed.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      // Room for the backslash, the x, two digits and the closing zero.
      char escape[5];
      std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
      shown += escape;
    }
  }
  if (text.size() > MAX_SHOWN) shown += "...";
  return shown;
}

std::expected<void, std::string> check_launch_arguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && is_open_link(arguments[0])) return {};
  if (arguments.size() == 1 && has_link_scheme(arguments[0])) {
    return std::unexpected("ignored the link \"" + escaped_for_message(arguments[0]) + "\": only " +
                           std::string(OPEN_LINK) + " is understood");
  }
  return std::unexpected("ignored the command line: the program takes no arguments other than the link " +
                         std::string(OPEN_LINK) + " (given " + std::to_string(arguments.size()) + ", the first \"" +
                         escaped_for_message(arguments[0]) + "\")");
}

}  // namespace klangbro::shell
