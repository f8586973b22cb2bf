#pragma once
// Routes run on the pool for blocking work, never on a thread that serves connections: every route reads or
// writes files, and a slow disk must not hold up other requests.
#include <string_view>

#include "bridge/asio.h"
#include "bridge/bridge_state.h"
#include "bridge/reply.h"
#include "bridge/routes.h"

namespace klangbro {

// Runs the route on the pool and resumes the calling coroutine on its own executor. A route that throws is
// answered as a failed task. The call and the body must stay valid until it completes.
asio::awaitable<Reply> run_route_on_pool(BridgeState& bridge, asio::thread_pool& pool, const RouteCall& call,
                                         std::string_view body);

}  // namespace klangbro
