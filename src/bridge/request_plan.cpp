/*
 * Judges a request by its head in a fixed order: Host, framing, origin, preflight, then route and
 * token, and last the path segments, content type and announced length. The first check with an
 * answer settles the reply; a request that gets through becomes a RouteCall. plan_request drives
 * the order, route_request finds the route and checks the token, and call_or_refusal does the
 * final part.
 */
#include "bridge/request_plan.h"

#include <algorithm>

#include "bridge/host.h"
#include "bridge/limits.h"
#include "bridge/origin.h"
#include "bridge/pair_body.h"
#include "bridge/pairing.h"
#include "bridge/refusals.h"
#include "bridge/route_table.h"
#include "bridge/server.h"

namespace klangbro {
namespace {

Reply method_not_allowed(const RouteMatch& match) {
  Reply reply = empty_reply(405);
  reply.headers.emplace_back("Allow", match.allowed_methods);
  return reply;
}

// The route is known and the guards have passed: refusals that the head alone decides, else the call.
std::variant<Reply, RouteCall> call_or_refusal(const RequestHead& head, const RouteMatch& match, bool paired) {
  if (!match.segments_valid) return text_reply(400, "Invalid URL: a path segment is not valid UTF-8");
  RouteCall call{match.route, match.archive, 0, paired};
  if (match.route == Route::ContainerRead || match.route == Route::ContainerWrite) {
    const auto index = parse_index(match.index);
    if (!index) return invalid_index(match.index);
    call.index = *index;
  }
  const RouteFacts& facts = facts_of(match.route);
  // Content-Length: 0 counts as no body, a Transfer-Encoding always as one. So a put back with
  // length 0 needs no Content-Type, while one with length 12 has to name JSON.
  const bool without_body = !head.transfer_encoding && head.content_length.value_or(0) == 0;
  if (facts.json_body && !names_json(head.content_type) && !(facts.body_optional && without_body)) {
    return not_json_content_type();
  }
  // A body of exactly the limit passes. One sent without a length cannot be judged from the head
  // and goes on from here.
  if (needs_body(match.route) && head.content_length && *head.content_length > body_limit_for(match.route)) {
    return body_too_large();
  }
  return call;
}

std::variant<Reply, RouteCall> route_request(BridgeState& bridge, const RequestHead& head) {
  const RouteMatch match = match_route(head.method, head.target);
  if (match.open) {
    if (match.kind == RouteMatch::Kind::WrongMethod) return method_not_allowed(match);
    // On the status route a missing or wrong token is no refusal; it only makes paired false,
    // which changes what the status reports.
    const bool paired = match.route == Route::Status && has_valid_token(bridge, head.authorization);
    return call_or_refusal(head, match, paired);
  }
  // Protected routes and the fallback: the pairing guard looks at nothing but the token.
  if (!has_valid_token(bridge, head.authorization)) return error_reply(errors::unpaired());
  // A path that is not in the table has open false, so it reaches this point only with a valid
  // token; without one, the caller gets the same unpaired error as for a protected path.
  switch (match.kind) {
    case RouteMatch::Kind::NoPath: return empty_reply(404);
    case RouteMatch::Kind::WrongMethod: return method_not_allowed(match);
    case RouteMatch::Kind::Found: break;
  }
  return call_or_refusal(head, match, true);
}

// all_of is true for an empty list, which is how a request without Host gets through; with several
// Host fields, one foreign name is enough to refuse.
bool names_this_bridge(BridgeState& bridge, const std::vector<std::string_view>& hosts) {
  const std::uint16_t port = bridge.port.load();
  return std::ranges::all_of(hosts, [port](std::string_view host) { return is_own_host(host, port); });
}

}  // namespace

std::uint64_t body_limit_for(Route route) { return facts_of(route).body_limit; }

void mark_uncacheable(Route route, Reply& reply) {
  if (facts_of(route).no_store) reply.headers.emplace_back("Cache-Control", "no-store");
}

RequestPlan plan_request(BridgeState& bridge, const RequestHead& head) {
  if (!names_this_bridge(bridge, head.hosts)) return RequestPlan{std::nullopt, error_reply(errors::origin())};
  // Framed two ways, a body could be read one way here and another way by a proxy in front: refused.
  if (head.transfer_encoding && head.content_length) return RequestPlan{std::nullopt, conflicting_framing()};
  if (!head.origin) return RequestPlan{std::nullopt, route_request(bridge, head)};
  if (!is_allowed_origin(*head.origin)) return RequestPlan{std::nullopt, error_reply(errors::origin())};
  // Copied into a string because the plan must not depend on the parser's header, which the view
  // points into.
  std::string origin(*head.origin);
  // Browsers send a preflight without the Authorization header, so it is answered before
  // route_request could ask for a token.
  if (head.method == "OPTIONS") return RequestPlan{std::move(origin), empty_reply(204)};
  return RequestPlan{std::move(origin), route_request(bridge, head)};
}

}  // namespace klangbro
