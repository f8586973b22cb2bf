#include "bridge/server.h"

#include <chrono>

#include "bridge/announce.h"
#include "bridge/connection.h"
#include "bridge/connection_registry.h"
#include "bridge/runtime_impl.h"

namespace klangbro {
namespace {

using tcp = asio::ip::tcp;

#ifdef _WIN32
// On Windows SO_REUSEADDR lets another program bind the same port beside ours and take our connections;
// exclusive use keeps a bound port the bridge's alone, and a port in TIME_WAIT can be bound without it.
using exclusive_address_use = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
void set_address_use(tcp::acceptor& acceptor, beast::error_code& ec) {
  acceptor.set_option(exclusive_address_use(true), ec);
}
#else
// Lets the bridge bind its remembered port again at once while connections of a former run wait out TIME_WAIT.
void set_address_use(tcp::acceptor& acceptor, beast::error_code& ec) {
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
}
#endif

beast::error_code listen_on(tcp::acceptor& acceptor, std::uint16_t port) {
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  if (acceptor.is_open()) acceptor.close(ec);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) set_address_use(acceptor, ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  return ec;
}

// The remembered port first; on any failure there, a port the system picks.
beast::error_code listen_on_first_free(tcp::acceptor& acceptor, std::optional<std::uint16_t> remembered) {
  if (remembered && !listen_on(acceptor, *remembered)) return {};
  return listen_on(acceptor, 0);
}

// Failures of one waiting connection, or of resources that come back: the listener itself is fine.
bool is_passing_accept_failure(const beast::error_code& ec) {
  namespace errc = boost::system::errc;
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == errc::make_error_code(errc::too_many_files_open_in_system) ||
         ec == errc::make_error_code(errc::protocol_error) || ec == errc::make_error_code(errc::interrupted);
}

asio::awaitable<std::string> run_bridge(std::shared_ptr<BridgeState> bridge, asio::thread_pool& blocking) {
  auto executor = co_await asio::this_coro::executor;
  tcp::acceptor acceptor(executor);
  if (auto ec = listen_on_first_free(acceptor, port_to_try_first(*bridge))) co_return ec.message();
  beast::error_code ec;
  const auto local = acceptor.local_endpoint(ec);
  if (ec) co_return ec.message();
  announce_port(*bridge, local.port());

  auto registry = std::make_shared<ConnectionRegistry>();
  asio::steady_timer pause(executor);
  while (true) {
    // Each connection on a strand of its own, so that the registry can close it from here.
    tcp::socket socket(asio::make_strand(executor));
    co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
    if (ec && !is_passing_accept_failure(ec)) co_return ec.message();
    if (ec) {
      // Out of descriptors the waiting connection stays queued; a short pause keeps this loop from spinning.
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    if (!registry->make_room(bridge->limits.max_connections)) {
      // Every open connection is being served: the newest waits for nothing and is closed.
      socket.close(ec);
      continue;
    }
    auto strand = socket.get_executor();
    asio::co_spawn(strand, serve_connection(std::move(socket), bridge, blocking, registry), asio::detached);
  }
}

std::string description_of(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

void start_bridge(Runtime& runtime, std::shared_ptr<BridgeState> bridge,
                  std::function<void(const std::string& description)> on_stopped) {
  Runtime::Impl& impl = runtime.impl();
  asio::co_spawn(impl.io, run_bridge(std::move(bridge), impl.blocking),
                 [on_stopped = std::move(on_stopped)](std::exception_ptr failure, std::string description) {
                   if (failure) description = description_of(failure);
                   if (on_stopped) on_stopped(description);
                 });
}

}  // namespace klangbro
