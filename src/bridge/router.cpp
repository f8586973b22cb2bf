/*
 * Matches a request target against ROUTE_TABLE by splitting both the path and each pattern at
 * slashes and comparing segment by segment. Named segments are decoded only after the split, so
 * "%2F" inside one becomes a slash in its value and never a new segment. match_route looks through
 * the whole table, because a path can have several methods and a 405 has to list them.
 */
#include "bridge/router.h"

#include <charconv>
#include <vector>

#include "bridge/route_table.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

// The path must start with a slash, which is dropped unchecked. A trailing slash yields an empty
// last segment: "/log/" gives "log" and "", so it does not match "/log".
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

bool is_parameter(std::string_view segment) { return segment.starts_with('{') && segment.ends_with('}'); }

// Fills the named segments when the path has the pattern's shape; a named segment may not be empty.
bool path_matches(std::string_view pattern, const std::vector<std::string_view>& segments, RouteMatch& match) {
  const auto parts = split_path(pattern);
  if (parts.size() != segments.size()) return false;
  std::string archive;
  std::string index;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!is_parameter(parts[i])) {
      // Fixed segments are compared as sent, without decoding: "/%6Cog" is not "/log".
      if (parts[i] != segments[i]) return false;
      continue;
    }
    if (segments[i].empty()) return false;
    (parts[i] == "{archive}" ? archive : index) = percent_decode(segments[i]);
  }
  // Invalid UTF-8 does not undo the match; the flag lets the caller answer 400 instead of 404.
  match.segments_valid = platform::is_valid_utf8(archive) && platform::is_valid_utf8(index);
  match.archive = std::move(archive);
  match.index = std::move(index);
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view segment) {
  std::string decoded;
  decoded.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // Both digits must lie inside the segment: "%41" becomes byte 4 * 16 + 1 = 65, "A", while "%4"
    // is kept as it stands.
    if (segment[i] == '%' && i + 2 < segment.size() && hex_value(segment[i + 1]) >= 0 &&
        hex_value(segment[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2])));
      i += 2;
    } else {
      decoded.push_back(segment[i]);
    }
  }
  return decoded;
}

std::optional<std::uint64_t> parse_index(std::string_view segment) {
  if (segment.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign and no leading blank, and the end test refuses
  // leftovers: "007" gives 7, but "+7" and "7x" give nothing.
  const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), value);
  if (error != std::errc() || end != segment.data() + segment.size()) return std::nullopt;
  return value;
}

RouteMatch match_route(std::string_view method, std::string_view target) {
  RouteMatch match;
  const std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with('/')) return match;
  const auto segments = split_path(path);
  for (const RouteFacts& pattern : ROUTE_TABLE) {
    RouteMatch candidate;
    if (!path_matches(pattern.path, segments, candidate)) continue;
    // The first row with this path sets the segments and open, so rows that share a path must
    // agree on open. The match stays WrongMethod until a row's method fits: PUT on a container
    // path passes the GET row first, then becomes Found, with "GET, PUT" gathered on the way.
    if (match.kind == RouteMatch::Kind::NoPath) {
      match = std::move(candidate);
      match.kind = RouteMatch::Kind::WrongMethod;
      match.open = pattern.open;
    }
    match.allowed_methods += (match.allowed_methods.empty() ? "" : ", ") + std::string(pattern.method);
    if (pattern.method == method && match.kind != RouteMatch::Kind::Found) {
      match.kind = RouteMatch::Kind::Found;
      match.route = pattern.route;
    }
  }
  return match;
}

}  // namespace klangbro
