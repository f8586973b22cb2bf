#pragma once
// A reply of the bridge before it becomes HTTP: status, content type, body and any further headers.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/errors.h"

namespace klangbro {

inline constexpr std::string_view JSON_TYPE = "application/json";
inline constexpr std::string_view TEXT_TYPE = "text/plain; charset=utf-8";
inline constexpr std::string_view BYTES_TYPE = "application/octet-stream";

struct Reply {
  unsigned status = 200;
  std::string content_type;  // empty: no Content-Type header (empty bodies)
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Compact JSON; text that is not valid UTF-8 is sent with U+FFFD in its place.
Reply json_reply(unsigned status, const nlohmann::ordered_json& json);
Reply text_reply(unsigned status, std::string text);
Reply empty_reply(unsigned status);
// The error's JSON body with the HTTP status of its code.
Reply error_reply(const CoreError& error);

// The HTTP status of a failure code.
unsigned http_status_for(ErrorCode code);

}  // namespace klangbro
