#include <algorithm>

#include "bridge/pairing.h"
#include "core/state/settings.h"

namespace klangbro {
namespace {

constexpr std::string_view BEARER_PREFIX = "Bearer ";

bool is_visible_ascii_or_tab(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 32 && byte <= 126);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Digests are compared without an early exit, so the time taken says nothing about how much matched. The
// differences are gathered through a volatile value, which the compiler may not turn into an early return.
bool same_digest(std::string_view stored, std::string_view presented) {
  if (stored.size() != presented.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < stored.size(); ++i)
    difference = difference | static_cast<unsigned char>(stored[i] ^ presented[i]);
  return difference == 0;
}

}  // namespace

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  if (authorization.size() < BEARER_PREFIX.size()) return std::nullopt;
  if (!std::ranges::all_of(authorization, is_visible_ascii_or_tab)) return std::nullopt;
  if (!authorization.starts_with(BEARER_PREFIX)) return std::nullopt;
  std::string_view token = authorization.substr(BEARER_PREFIX.size());
  while (!token.empty() && is_blank(token.front())) token.remove_prefix(1);
  while (!token.empty() && is_blank(token.back())) token.remove_suffix(1);
  return token;
}

bool has_valid_token(BridgeState& bridge, std::optional<std::string_view> authorization) {
  const auto token = authorization ? bearer_token(*authorization) : std::nullopt;
  if (!token || token->empty()) return false;
  const std::string presented = token_digest(*token);
  bool found = false;
  for (const std::string& stored : bridge.app->settings_copy().tokens) found = same_digest(stored, presented) || found;
  return found;
}

}  // namespace klangbro
