#include "bridge/origin.h"

#include <algorithm>

namespace klangbro {
namespace {

constexpr std::array<std::string_view, 2> LOCAL_ORIGIN_PREFIXES{"http://localhost", "http://127.0.0.1"};

bool is_visible_ascii_or_tab(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 32 && byte <= 126);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// After a local prefix: nothing, or ":" followed by one or more digits (not checked against the port range).
bool is_port_suffix(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.front() != ':' || rest.size() == 1) return false;
  return std::ranges::all_of(rest.substr(1), is_ascii_digit);
}

}  // namespace

bool is_allowed_origin(std::string_view origin) {
  if (origin.empty() || !std::ranges::all_of(origin, is_visible_ascii_or_tab)) return false;
  if (std::ranges::find(SITE_ORIGINS, origin) != SITE_ORIGINS.end()) return true;
  for (std::string_view prefix : LOCAL_ORIGIN_PREFIXES) {
    if (origin.starts_with(prefix)) return is_port_suffix(origin.substr(prefix.size()));
  }
  return false;
}

std::array<HeaderField, 6> cross_origin_headers(std::string_view origin) {
  return {{
      {"Access-Control-Allow-Origin", std::string(origin)},
      {"Vary", "Origin"},
      {"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"},
      {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
      {"Access-Control-Max-Age", "600"},
      {"Access-Control-Allow-Private-Network", "true"},
  }};
}

}  // namespace klangbro
