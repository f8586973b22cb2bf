#pragma once
// Which pages may talk to the bridge, and the cross-origin headers that let the browser hand them the replies.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/site.h"

namespace klangbro {

// A site origin exactly, or http://localhost / http://127.0.0.1 alone or with ":" and digits.
bool is_allowed_origin(std::string_view origin);

using HeaderField = std::pair<std::string_view, std::string>;

// The six cross-origin headers, in the order they are set; the first echoes the origin byte for byte.
std::array<HeaderField, 6> cross_origin_headers(std::string_view origin);

}  // namespace klangbro
