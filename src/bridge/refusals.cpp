/*
 * Builds plain-text refusals by pairing a fixed status with fixed wording; where a function takes
 * an argument, the caller's detail is worked into the text.
 */
#include "bridge/refusals.h"

namespace klangbro {

Reply not_json_content_type() { return text_reply(415, "Expected request with `Content-Type: application/json`"); }

Reply json_syntax_error(std::string_view detail) {
  return text_reply(400, "Failed to parse the request body as JSON: " + std::string(detail));
}

Reply json_shape_error(std::string_view detail) {
  return text_reply(422, "Failed to deserialize the JSON body into the target type: " + std::string(detail));
}

Reply body_too_large() { return text_reply(413, "Failed to buffer the request body: length limit exceeded"); }

Reply body_read_failed(std::string_view cause) {
  return text_reply(400, "Failed to buffer the request body: " + std::string(cause));
}

// Goes through body_read_failed and so shares its status and opening words.
Reply conflicting_framing() {
  return body_read_failed("Content-Length and Transfer-Encoding may not be sent together");
}

// The segment is quoted after percent-decoding: a path ending in "1%78" is reported as "1x".
Reply invalid_index(std::string_view segment) {
  return text_reply(400,
                    "Invalid URL: cannot parse \"" + std::string(segment) + "\" as an unsigned 64-bit integer (u64)");
}

}  // namespace klangbro
