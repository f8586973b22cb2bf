#pragma once
// The one message a later start sends to the running program, and the holder's answer: the same on every
// platform, so that both ends of the channel agree on what is accepted.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace klangbro::platform {

// The activation token as a raise request carries it: visible ASCII, at most this long.
inline constexpr std::size_t MAX_ACTIVATION_TOKEN = 256;
bool is_valid_activation_token(std::string_view token);

// "raise", a blank, the activation token (visible ASCII, possibly empty), a line feed.
inline constexpr std::size_t MAX_RAISE_REQUEST =
    6 + MAX_ACTIVATION_TOKEN + 1;  // the word, the longest token, the line feed
inline constexpr std::string_view RAISE_ANSWER = "ok\n";

std::string raise_request(std::string_view activation_token);
// The token of a whole, well-formed request; nothing for anything else, which is then not acted on.
std::optional<std::string> parse_raise_request(std::string_view message);

}  // namespace klangbro::platform
