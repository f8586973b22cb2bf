/*
 * Fills in status, content type and body for each kind of reply; errors take the JSON path and so
 * share its encoding.
 */
#include "bridge/reply.h"

#include <nlohmann/json.hpp>
#include "core/base/error_json.h"

namespace klangbro {

Reply json_reply(unsigned status, const nlohmann::ordered_json& json) {
  // Without the replace handler dump would throw on invalid UTF-8; -1 leaves out indentation and
  // line breaks.
  return Reply{status, std::string(JSON_TYPE), json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

Reply text_reply(unsigned status, std::string text) {
  return Reply{status, std::string(TEXT_TYPE), std::move(text), {}};
}

Reply empty_reply(unsigned status) { return Reply{status, "", "", {}}; }

Reply error_reply(const CoreError& error) { return json_reply(http_status_for(error.code), error_to_json(error)); }

}  // namespace klangbro
