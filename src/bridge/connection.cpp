#include "bridge/connection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <string>

#include "bridge/deadline.h"
#include "bridge/origin.h"
#include "bridge/pair_body.h"
#include "bridge/pairing_line.h"
#include "bridge/pool_route.h"
#include "bridge/refusals.h"
#include "bridge/request_head.h"
#include "bridge/request_plan.h"
#include "bridge/route_table.h"
#include "bridge/server.h"

namespace klangbro {
namespace {

using tcp = asio::ip::tcp;
using Phase = ConnectionRegistry::Phase;

// Bytes read and dropped after a refusal, so that the peer can still read the reply: closing a socket with
// unread data makes the system reset the connection, and a reset can destroy the reply in flight.
constexpr std::uint64_t DRAIN_LIMIT = 2 * BRIDGE_BODY_LIMIT;
// What is read while waiting for a request's first byte.
constexpr std::size_t FIRST_READ = 4096;

auto awaitable_with(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// The longest the deadline's timer sleeps: the shortest time-out, so that every time-out is kept exactly.
Deadline::Clock::duration timer_sleep_for(const BridgeLimits& limits) {
  return std::min({limits.head_timeout, limits.body_inactivity, limits.idle_timeout});
}

struct Connection {
  Connection(tcp::socket accepted, const BridgeLimits& limits)
      : socket(std::move(accepted)), deadline(socket.get_executor(), timer_sleep_for(limits)) {}
  tcp::socket socket;
  beast::flat_buffer buffer;
  // Set before every read and write; when it passes, the socket is closed and the waiting operation fails.
  Deadline deadline;
};

void close_socket(Connection& connection) {
  beast::error_code ignored;
  connection.socket.close(ignored);
}

// What serve_request needs besides the connection: the shared state, the pool, the connection's place.
struct Context {
  BridgeState& bridge;
  asio::thread_pool& blocking;
  ConnectionRegistry::Registration& place;
  const BridgeLimits& limits;
};

bool expects_continue(const http::request_header<>& request) {
  const auto expect = request.find(http::field::expect);
  return expect != request.end() && beast::iequals(expect->value(), "100-continue");
}

// Reads the body once the guards have passed: 413 past the route's limit (chunked bodies too), 400 for other
// faults, among them a pause longer than the body time-out. Buffers only what has arrived, beyond the
// reservation the string body makes for an announced length, which the head was checked against.
asio::awaitable<std::optional<Reply>> read_body(Connection& connection, RequestParser& parser, Route route,
                                                const BridgeLimits& limits) {
  beast::error_code ec;
  if (expects_continue(parser.get())) {
    http::response<http::empty_body> go_on{http::status::continue_, parser.get().version()};
    connection.deadline.expires_after(limits.body_inactivity);
    co_await http::async_write(connection.socket, go_on, awaitable_with(ec));
    if (ec) co_return body_read_failed(ec.message());
  }
  parser.body_limit(body_limit_for(route));
  while (!parser.is_done()) {
    connection.deadline.expires_after(limits.body_inactivity);
    co_await http::async_read_some(connection.socket, connection.buffer, parser, awaitable_with(ec));
    if (ec == http::error::body_limit) co_return body_too_large();
    if (ec) co_return body_read_failed(ec.message());
  }
  co_return std::nullopt;
}

// While a pairing entry waits, the connection is read so that its close is seen at once; what arrives
// meanwhile (a pipelined request) is kept for later. Past this much kept, reading stops until the entry's turn.
constexpr std::size_t KEPT_WHILE_WAITING = 64 * 1024;

// Shared by a waiting entry and the read that watches its connection: the read wakes the entry when it ends.
struct CloseWatch {
  explicit CloseWatch(const asio::any_io_executor& executor) : wake(executor) {}
  asio::steady_timer wake;
  bool stop = false;  // the entry has its turn: no further read is begun
  bool closed = false;
  bool done = false;
};

// A read that completed with bytes just as the entry's turn came is not cancelled by the entry: the stop flag,
// looked at before every read, ends the watch then, whatever the client goes on sending.
asio::awaitable<void> watch_for_close(Connection& connection, std::shared_ptr<CloseWatch> watch) {
  beast::error_code ec;
  while (!watch->stop && connection.buffer.size() < KEPT_WHILE_WAITING) {
    const std::size_t got =
        co_await connection.socket.async_read_some(connection.buffer.prepare(FIRST_READ), awaitable_with(ec));
    connection.buffer.commit(got);
    if (ec) {
      // Cancelled by the entry that got its turn: the connection is still there.
      watch->closed = ec != asio::error::operation_aborted || !connection.socket.is_open();
      break;
    }
  }
  watch->done = true;
  watch->wake.cancel();
}

enum class PairingWait { Turn, Busy, Gone };
struct PairingTurn {
  PairingWait outcome = PairingWait::Turn;
  PairingLine::Clock::duration retry_after{};
};

// Pairing entries are judged at the rate the throttle allows, across all connections, in the order they came;
// only an entry that will be judged waits, so a malformed body is answered at once. A few wait at a time, the
// rest are turned away at once, and an entry whose connection closes leaves the line without a turn.
asio::awaitable<PairingTurn> wait_for_pairing_turn(BridgeState& bridge, Connection& connection, std::string_view body) {
  if (!read_pair_body(body)) co_return PairingTurn{};
  PairingLine& line = bridge.pairing_line;
  const auto arrival = line.arrive(PairingLine::Clock::now());
  if (arrival.outcome == PairingLine::Outcome::Judge) co_return PairingTurn{};
  if (arrival.outcome == PairingLine::Outcome::Busy) co_return PairingTurn{PairingWait::Busy, arrival.retry_after};

  auto watch = std::make_shared<CloseWatch>(connection.socket.get_executor());
  asio::co_spawn(connection.socket.get_executor(), watch_for_close(connection, watch), asio::detached);
  beast::error_code ec;
  while (true) {
    if (watch->closed) {
      line.leave(arrival.ticket);
      co_return PairingTurn{PairingWait::Gone};
    }
    const auto wait = line.try_take_turn(arrival.ticket, PairingLine::Clock::now());
    if (wait == PairingLine::Clock::duration::zero()) break;
    watch->wake.expires_after(wait);
    co_await watch->wake.async_wait(awaitable_with(ec));
  }
  // The turn is taken: stop watching, and wait until the watching read has let go of the connection. The
  // connection's time-out is in force meanwhile: should the read not let go, the socket is closed, which ends it.
  watch->stop = true;
  if (!watch->done) connection.socket.cancel(ec);
  connection.deadline.expires_after(bridge.limits.body_inactivity);
  while (!watch->done) {
    watch->wake.expires_after(bridge.limits.body_inactivity);
    co_await watch->wake.async_wait(awaitable_with(ec));
  }
  connection.deadline.expires_never();
  co_return PairingTurn{};
}

Reply pairing_busy(PairingLine::Clock::duration retry_after) {
  const auto seconds = std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(retry_after).count());
  Reply reply = error_reply(errors::pairing_busy(static_cast<std::uint64_t>(seconds)));
  reply.headers.emplace_back("Retry-After", std::to_string(seconds));
  return reply;
}

asio::awaitable<Reply> answer(Context& context, RequestPlan& plan, Connection& connection, RequestParser& parser) {
  if (auto* reply = std::get_if<Reply>(&plan.next)) co_return std::move(*reply);
  const RouteCall& call = std::get<RouteCall>(plan.next);
  if (needs_body(call.route)) {
    if (auto refusal = co_await read_body(connection, parser, call.route, context.limits)) {
      co_return std::move(*refusal);
    }
  }
  // A turn of the pairing throttle or a long write is no silence of the client's.
  connection.deadline.expires_never();
  if (facts_of(call.route).throttled) {
    const PairingTurn turn = co_await wait_for_pairing_turn(context.bridge, connection, parser.get().body());
    if (turn.outcome == PairingWait::Busy) co_return pairing_busy(turn.retry_after);
    // Closed by the peer or for room while it waited: its entry is not judged, and nothing more is read.
    if (turn.outcome == PairingWait::Gone || !connection.socket.is_open()) {
      close_socket(connection);
      co_return empty_reply(503);
    }
  }
  context.place.enter(Phase::Busy);
  Reply reply = co_await run_route_on_pool(context.bridge, context.blocking, call, parser.get().body());
  mark_uncacheable(call.route, reply);
  co_return reply;
}

http::response<http::string_body> to_response(Reply reply, const std::optional<std::string>& cors_origin,
                                              unsigned version, bool keep_alive) {
  http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
  if (!reply.content_type.empty()) response.set(http::field::content_type, reply.content_type);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  if (cors_origin) {
    for (const auto& [name, value] : cross_origin_headers(*cors_origin)) {
      response.set(beast::string_view(name.data(), name.size()), value);
    }
  }
  response.body() = std::move(reply.body);
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

// After a reply that leaves the connection unusable: stop sending, take what the peer still sends for a
// while, then close. A connection lost to a time-out or closed for room is already closed.
asio::awaitable<void> close_after_reply(Connection& connection, const BridgeLimits& limits) {
  beast::error_code ec;
  if (!connection.socket.is_open()) co_return;
  connection.socket.shutdown(tcp::socket::shutdown_send, ec);
  std::array<char, 64 * 1024> sink{};
  std::uint64_t drained = 0;
  while (!ec && drained < DRAIN_LIMIT) {
    connection.deadline.expires_after(limits.head_timeout);
    drained += co_await connection.socket.async_read_some(asio::buffer(sink), awaitable_with(ec));
  }
  connection.socket.close(ec);
}

// Waits for the first byte of the next request, for at most the idle time-out. False when none came.
asio::awaitable<bool> wait_for_request(Connection& connection, Context& context) {
  if (connection.buffer.size() > 0) co_return true;
  context.place.enter(Phase::Idle);
  beast::error_code ec;
  connection.deadline.expires_after(context.limits.idle_timeout);
  const std::size_t got =
      co_await connection.socket.async_read_some(connection.buffer.prepare(FIRST_READ), awaitable_with(ec));
  connection.buffer.commit(got);
  co_return !ec && got > 0;
}

// The head mostly arrives whole with the request's first read. Parsed from the buffer it needs no read of its
// own, which would cost a trip through the scheduler even with nothing left to read. False on a bad head.
asio::awaitable<bool> read_head(Connection& connection, RequestParser& parser, const BridgeLimits& limits) {
  beast::error_code ec;
  connection.buffer.consume(parser.put(connection.buffer.data(), ec));
  if (ec != http::error::need_more) co_return !ec;
  connection.deadline.expires_after(limits.head_timeout);
  co_await http::async_read_header(connection.socket, connection.buffer, parser, awaitable_with(ec));
  co_return !ec;
}

// One request: head, guards, body, route, reply. False when the connection is to be closed.
asio::awaitable<bool> serve_request(Connection& connection, Context& context) {
  if (!co_await wait_for_request(connection, context)) co_return false;
  context.place.enter(Phase::Reading);
  RequestParser parser;
  // The real limit is set once the guards have let the request through; the parser would otherwise refuse
  // a long Content-Length while still reading the head, before anyone has looked at the origin.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  if (!co_await read_head(connection, parser, context.limits)) co_return false;

  RequestPlan plan = plan_request(context.bridge, head_of(parser));
  Reply reply = co_await answer(context, plan, connection, parser);
  context.place.enter(Phase::Busy);
  // A body left unread would otherwise be taken for the next request.
  const bool keep_alive = parser.get().keep_alive() && parser.is_done();
  auto response = to_response(std::move(reply), plan.cors_origin, parser.get().version(), keep_alive);
  beast::error_code ec;
  connection.deadline.expires_after(context.limits.body_inactivity);
  co_await http::async_write(connection.socket, response, awaitable_with(ec));
  co_return !ec && keep_alive;
}

// Closes the socket when the connection's deadline passes: the read or write waiting on it then fails.
asio::awaitable<void> enforce_time_outs(std::shared_ptr<Connection> connection) {
  // Awaited apart from the test: GCC 12 builds `if (co_await ...)` in this coroutine into code that crashes.
  const bool passed = co_await connection->deadline.watch();
  if (passed) close_socket(*connection);
}

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<BridgeState> bridge,
                                       asio::thread_pool& blocking, std::shared_ptr<ConnectionRegistry> registry) {
  auto connection = std::make_shared<Connection>(std::move(socket), bridge->limits);
  auto place = registry->add([weak = std::weak_ptr<Connection>(connection)] {
    if (auto held = weak.lock()) asio::post(held->socket.get_executor(), [held] { close_socket(*held); });
  });
  asio::co_spawn(connection->socket.get_executor(), enforce_time_outs(connection), asio::detached);
  try {
    Context context{*bridge, blocking, place, bridge->limits};
    while (co_await serve_request(*connection, context)) {
    }
    co_await close_after_reply(*connection, context.limits);
  } catch (const std::exception&) {
    // The connection is lost; the bridge goes on serving the others.
  }
  connection->deadline.stop();
  close_socket(*connection);
}

}  // namespace klangbro
