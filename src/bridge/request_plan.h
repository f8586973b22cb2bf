#pragma once
// What the bridge decides from a request's head alone, before any body byte is read: the origin guard, the
// route, the pairing guard and every refusal that needs no body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
  std::optional<std::string_view> transfer_encoding;  // the first Transfer-Encoding header
  std::vector<std::string_view> hosts;                // every Host header
  std::optional<std::uint64_t> content_length;
};

struct RequestPlan {
  // Set when the origin was allowed: every reply then carries the cross-origin headers for it.
  std::optional<std::string> cors_origin;
  // A reply made from the head, or the route to run (after reading the body when it needs one).
  std::variant<Reply, RouteCall> next;
};

// A request whose Host names anything but the bridge itself (127.0.0.1 or localhost with the bound port) is
// refused before anything else, like a foreign origin; a request without Host, from a local tool, is not.
RequestPlan plan_request(BridgeState& bridge, const RequestHead& head);

// The largest body the route buffers: a pairing body is tiny, a replacement container is not.
std::uint64_t body_limit_for(Route route);

// Replies that carry a secret (a token) or the game's bytes are not kept in any cache.
void mark_uncacheable(Route route, Reply& reply);

}  // namespace klangbro
