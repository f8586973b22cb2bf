#pragma once
// One client connection of the bridge, served as a coroutine until either side closes it, a time-out ends it
// or the bridge closes it to make room for a newer one.
#include <memory>

#include "bridge/asio.h"
#include "bridge/bridge_state.h"
#include "bridge/connection_registry.h"
#include "bridge/limits.h"

namespace klangbro {

// The socket must run on a strand of its own: the registry may close it from the accept loop's thread.
asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<BridgeState> bridge,
                                       asio::thread_pool& blocking, std::shared_ptr<ConnectionRegistry> registry);

}  // namespace klangbro
