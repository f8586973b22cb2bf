#pragma once
// The parts of a parsed request head that the bridge's decisions look at.
#include "bridge/asio.h"
#include "bridge/request_plan.h"

namespace klangbro {

using RequestParser = http::request_parser<http::string_body>;

// Views into the parser's header: valid while the parser lives and its header is not changed.
RequestHead head_of(const RequestParser& parser);

}  // namespace klangbro
