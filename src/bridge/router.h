#pragma once
// The bridge's route table: exact paths with named segments, matched by path and then by method.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klangbro {

enum class Route { Status, Pair, Containers, ContainerRead, ContainerWrite, Restore, Log, Sounds, PutBack };

struct RouteMatch {
  enum class Kind { NoPath, Found, WrongMethod };
  Kind kind = Kind::NoPath;
  Route route = Route::Status;  // when found
  bool open = false;            // the path belongs to the open group (no pairing needed)
  std::string allowed_methods;  // the methods the path has, for a 405's Allow header
  std::string archive;          // {archive}, percent-decoded
  std::string index;            // {index}, percent-decoded
  bool segments_valid = true;   // false when a decoded segment is not UTF-8
};

// The target's path (its query ignored) against the table; methods are compared exactly.
RouteMatch match_route(std::string_view method, std::string_view target);

// %XX escapes turned into bytes; a "%" without two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view segment);

// Decimal digits only, at most 2^64 - 1.
std::optional<std::uint64_t> parse_index(std::string_view segment);

}  // namespace klangbro
