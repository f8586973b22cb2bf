#pragma once
// The command line: empty, or the site's link that opens the program. Nothing else on it is read or acted on.
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace klangbro::shell {

// The URL scheme the desktop hands to this program, and the one link of it that the program understands.
inline constexpr std::string_view LINK_SCHEME = "klangbro-companion";
inline constexpr std::string_view OPEN_LINK = "klangbro-companion:open";

// Succeeds for no arguments and for the open link alone; both start the program (or bring the running one
// to the front). Anything else fails with the line for standard error, which shows the input escaped.
std::expected<void, std::string> check_launch_arguments(std::span<const std::string_view> arguments);

// Outside text for a message line: bytes outside visible ASCII as \xNN, cut after a few hundred characters.
std::string escaped_for_message(std::string_view text);

}  // namespace klangbro::shell
