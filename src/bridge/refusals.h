#pragma once
// The plain-text replies the HTTP layer gives before a route runs.
#include <string>
#include <string_view>

#include "bridge/reply.h"

namespace klangbro {

Reply not_json_content_type();                     // 415
Reply json_syntax_error(std::string_view detail);  // 400
Reply json_shape_error(std::string_view detail);   // 422
Reply body_too_large();                            // 413
Reply body_read_failed(std::string_view cause);    // 400
Reply invalid_index(std::string_view segment);     // 400, "Invalid URL: ..."
Reply conflicting_framing();                       // 400, Content-Length and Transfer-Encoding together

}  // namespace klangbro
