#pragma once
// A reply's body as JSON, for the bridge's tests.
#include <nlohmann/json.hpp>

#include "bridge/http_client.h"

namespace klangbro::test {

inline nlohmann::json json_of(const HttpResponse& reply) { return nlohmann::json::parse(reply.body); }

}  // namespace klangbro::test
