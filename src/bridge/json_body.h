#pragma once
// A request body parsed as JSON for the routes that read one, with the one top-level key they care about counted:
// the parser keeps the last of two equal keys, so counting them is how a doubled key can be refused.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/reply.h"

namespace klangbro {

struct JsonBody {
  nlohmann::json json;
  int key_count = 0;  // how often `key` stands at the top level of an object
};

// The parsed body, or the plain-text 400 reply naming the syntax error.
std::expected<JsonBody, Reply> parse_json_body(std::string_view body, std::string_view key);

}  // namespace klangbro
