#pragma once
// Parsing JSON that must name no key twice (nlohmann's parser would silently keep the last one).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace klangbro {

enum class DuplicateKeys {
  RefusedAtTopLevel,  // only the outermost object's keys must differ
  RefusedAtAnyDepth,
};

// One well-formed JSON value with nothing but white space after it, and no key named twice where the rule
// says; nothing otherwise.
std::optional<nlohmann::json> parse_strict_json(std::string_view text, DuplicateKeys rule);

}  // namespace klangbro
