#pragma once
// What the bridge decides from a request's head alone, before any body byte is read: the origin guard, the
// route, the pairing guard and every refusal that needs no body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/bridge_state.h"
#include "bridge/reply.h"
#include "bridge/routes.h"

namespace klangbro {

struct RequestHead {
  std::string_view method;
  std::string_view target;
  std::optional<std::string_view> origin;         // the first Origin header
  std::optional<std::string_view> authorization;  // the first Authorization header
  std::optional<std::string_view> content_type;
  std::optional<std::uint64_t> content_length;
};

struct RequestPlan {
  // Set when the origin was allowed: every reply then carries the cross-origin headers for it.
  std::optional<std::string> cors_origin;
  // A reply made from the head, or the route to run (after reading the body when it needs one).
  std::variant<Reply, RouteCall> next;
};

RequestPlan plan_request(BridgeState& bridge, const RequestHead& head);

}  // namespace klangbro
