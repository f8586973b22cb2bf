#include "platform/raise_request.h"

namespace klangbro::platform {

namespace {
constexpr std::string_view REQUEST_WORD = "raise ";
}

bool is_valid_activation_token(std::string_view token) {
  if (token.size() > MAX_ACTIVATION_TOKEN) return false;
  for (char c : token)
    if (c <= ' ' || c > '~') return false;
  return true;
}

std::string raise_request(std::string_view activation_token) {
  if (!is_valid_activation_token(activation_token)) activation_token = {};
  return std::string(REQUEST_WORD) + std::string(activation_token) + "\n";
}

std::optional<std::string> parse_raise_request(std::string_view message) {
  if (!message.starts_with(REQUEST_WORD) || !message.ends_with('\n')) return std::nullopt;
  const std::string_view token = message.substr(REQUEST_WORD.size(), message.size() - REQUEST_WORD.size() - 1);
  if (!is_valid_activation_token(token)) return std::nullopt;
  return std::string(token);
}

}  // namespace klangbro::platform
