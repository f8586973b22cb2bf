#pragma once
// One client connection of the bridge, served as a coroutine until either side closes it.
#include <memory>

#include "bridge/asio.h"
#include "bridge/bridge_state.h"

namespace klangbro {

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<BridgeState> bridge,
                                       asio::thread_pool& blocking);

}  // namespace klangbro
