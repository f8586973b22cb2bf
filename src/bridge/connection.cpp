#include "bridge/connection.h"

#include <array>
#include <limits>

#include "bridge/origin.h"
#include "bridge/refusals.h"
#include "bridge/request_plan.h"
#include "bridge/server.h"

namespace klangbro {
namespace {

using tcp = asio::ip::tcp;
using RequestParser = http::request_parser<http::string_body>;

// Bytes read and dropped after a refusal, so that the peer can still read the reply: closing a socket with
// unread data makes the system reset the connection, and a reset can destroy the reply in flight.
constexpr std::uint64_t DRAIN_LIMIT = 2 * BRIDGE_BODY_LIMIT;

auto awaitable_with(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

std::optional<std::string_view> first_field(const http::request_header<>& request, http::field name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::nullopt;
  return std::string_view(found->value().data(), found->value().size());
}

RequestHead head_of(const RequestParser& parser) {
  const auto& request = parser.get();
  RequestHead head;
  head.method = std::string_view(request.method_string().data(), request.method_string().size());
  head.target = std::string_view(request.target().data(), request.target().size());
  head.origin = first_field(request, http::field::origin);
  head.authorization = first_field(request, http::field::authorization);
  head.content_type = first_field(request, http::field::content_type);
  if (const auto length = parser.content_length()) head.content_length = *length;
  return head;
}

bool expects_continue(const http::request_header<>& request) {
  const auto expect = first_field(request, http::field::expect);
  return expect && beast::iequals(beast::string_view(expect->data(), expect->size()), "100-continue");
}

// Reads the body once the guards have passed: 413 past the limit (chunked bodies too), 400 for other faults.
asio::awaitable<std::optional<Reply>> read_body(tcp::socket& socket, beast::flat_buffer& buffer,
                                               RequestParser& parser) {
  beast::error_code ec;
  if (expects_continue(parser.get())) {
    http::response<http::empty_body> go_on{http::status::continue_, parser.get().version()};
    co_await http::async_write(socket, go_on, awaitable_with(ec));
    if (ec) co_return body_read_failed(ec.message());
  }
  parser.body_limit(BRIDGE_BODY_LIMIT);
  co_await http::async_read(socket, buffer, parser, awaitable_with(ec));
  if (ec == http::error::body_limit) co_return body_too_large();
  if (ec) co_return body_read_failed(ec.message());
  co_return std::nullopt;
}

asio::awaitable<Reply> run_call(BridgeState& bridge, asio::thread_pool& blocking, const RouteCall& call,
                                std::string_view body) {
  try {
    co_return co_await asio::co_spawn(
        blocking, [&]() -> asio::awaitable<Reply> { co_return run_route(bridge, call, body); },
        asio::use_awaitable);
  } catch (const std::exception& failure) {
    co_return task_failure_reply(failure.what());
  }
}

asio::awaitable<Reply> answer(BridgeState& bridge, asio::thread_pool& blocking, RequestPlan& plan,
                              tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser) {
  if (auto* reply = std::get_if<Reply>(&plan.next)) co_return std::move(*reply);
  const RouteCall& call = std::get<RouteCall>(plan.next);
  if (needs_body(call.route)) {
    if (auto refusal = co_await read_body(socket, buffer, parser)) co_return std::move(*refusal);
  }
  co_return co_await run_call(bridge, blocking, call, parser.get().body());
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

asio::awaitable<void> close_after_reply(tcp::socket& socket) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  std::array<char, 64 * 1024> sink{};
  std::uint64_t drained = 0;
  while (!ec && drained < DRAIN_LIMIT) {
    drained += co_await socket.async_read_some(asio::buffer(sink), awaitable_with(ec));
  }
  socket.close(ec);
}

// One request: head, guards, body, route, reply. False when the connection is to be closed.
asio::awaitable<bool> serve_request(tcp::socket& socket, beast::flat_buffer& buffer, BridgeState& bridge,
                                    asio::thread_pool& blocking) {
  RequestParser parser;
  // The real limit is set once the guards have let the request through; the parser would otherwise refuse
  // a long Content-Length while still reading the head, before anyone has looked at the origin.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::error_code ec;
  co_await http::async_read_header(socket, buffer, parser, awaitable_with(ec));
  if (ec) co_return false;

  RequestPlan plan = plan_request(bridge, head_of(parser));
  Reply reply = co_await answer(bridge, blocking, plan, socket, buffer, parser);
  // A body left unread would otherwise be taken for the next request.
  const bool keep_alive = parser.get().keep_alive() && parser.is_done();
  auto response = to_response(std::move(reply), plan.cors_origin, parser.get().version(), keep_alive);
  co_await http::async_write(socket, response, awaitable_with(ec));
  co_return !ec && keep_alive;
}

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<BridgeState> bridge,
                                       asio::thread_pool& blocking) {
  try {
    beast::flat_buffer buffer;
    while (co_await serve_request(socket, buffer, *bridge, blocking)) {
    }
    co_await close_after_reply(socket);
  } catch (const std::exception&) {
    // The connection is lost; the bridge goes on serving the others.
  }
}

}  // namespace klangbro
