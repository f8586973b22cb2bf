#pragma once
// The local bridge: an HTTP server on 127.0.0.1 for the paired site.
#include <functional>
#include <memory>
#include <string>

#include "bridge/bridge_state.h"
#include "bridge/runtime.h"

namespace klangbro {

inline constexpr std::uint16_t MIN_REMEMBERED_PORT = 1025;
inline constexpr std::uint64_t BRIDGE_BODY_LIMIT = 67108864;

// Starts the bridge as a detached task on the runtime and returns at once. The task ends only on a failure;
// then on_stopped receives the failure's description (start-up prints it on standard error).
void start_bridge(Runtime& runtime, std::shared_ptr<BridgeState> bridge,
                  std::function<void(const std::string& description)> on_stopped);

}  // namespace klangbro
