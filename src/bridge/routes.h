#pragma once
// The nine routes of the bridge, each turning a core operation's result into a reply.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_state.h"
#include "bridge/reply.h"
#include "bridge/router.h"

namespace klangbro {

inline constexpr std::uint64_t BRIDGE_LOG_LIMIT = 50;

// A request that passed the guards, with its named segments already read.
struct RouteCall {
  Route route = Route::Status;
  std::string archive;      // {archive} as received (percent-decoded)
  std::uint64_t index = 0;  // {index}
  bool paired = false;      // the request carried a valid token
};

// The routes that buffer the request body before they run.
bool needs_body(Route route);

// Runs on the pool for blocking work, never on a thread that serves connections: every route reads or writes
// files (the pairing stores its token in settings.json), and a slow disk must not hold up other requests.
Reply run_route(BridgeState& bridge, const RouteCall& call, std::string_view body);

// The reply when the blocking task itself did not finish: IO with the task's description.
Reply task_failure_reply(std::string_view description);

// The reduced status the site reads: names, version, game, three keys per archive, pairing keys.
nlohmann::ordered_json bridge_status_json(BridgeState& bridge, bool paired);

}  // namespace klangbro
