#pragma once
// The JSON body of a pairing request: {"code": "..."}, other keys ignored.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/reply.h"

namespace klangbro {

// application/json or application/<anything>+json, parameters allowed, letter case ignored.
bool names_json(std::optional<std::string_view> content_type);

// The code as entered, or the plain-text 400 (not JSON) or 422 (no single string "code") reply.
std::expected<std::string, Reply> read_pair_body(std::string_view body);

}  // namespace klangbro
