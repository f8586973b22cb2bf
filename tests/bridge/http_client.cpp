/*
 * Sends hand-made HTTP/1.1 text over a blocking loopback socket and parses the replies with Beast.
 * A request becomes a head through raw_head, is written together with its body, and read_response
 * takes one reply off the connection. The read buffer lives as long as the connection, so bytes
 * that arrive beyond one reply are kept for the next read. Failures to connect, write or read
 * throw, except in the methods that report them as a bool.
 */
#include "bridge/http_client.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

#include "bridge/asio.h"

namespace klangbro::test {

using tcp = asio::ip::tcp;

// The socket is built on io, so io must be declared before it and is destroyed after it.
struct HttpConnection::Impl {
  std::uint16_t port = 0;
  asio::io_context io;
  tcp::socket socket{io};
  beast::flat_buffer buffer;
};

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

HttpRequest get(std::string target) { return HttpRequest{"GET", std::move(target), {}, "", true}; }

HttpRequest request(std::string method, std::string target, std::string body) {
  return HttpRequest{std::move(method), std::move(target), {}, std::move(body), true};
}

// An absent header and an empty one both give an empty string; has() tells them apart.
std::string HttpResponse::header(const std::string& lower_name) const {
  const auto found = headers.find(lower_name);
  return found == headers.end() ? std::string() : found->second;
}

bool HttpResponse::has_any_cross_origin_header() const {
  return std::ranges::any_of(headers, [](const auto& field) { return field.first.starts_with("access-control-"); });
}

std::string raw_head(const HttpRequest& request, std::optional<std::uint16_t> port) {
  std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
  const bool own_host =
      std::ranges::any_of(request.headers, [](const auto& field) { return lower(field.first) == "host"; });
  if (port && !own_host) text += "Host: 127.0.0.1:" + std::to_string(*port) + "\r\n";
  for (const auto& [name, value] : request.headers) text += name + ": " + value + "\r\n";
  // A PUT or POST without a body still gets "Content-Length: 0", while a GET without one gets no
  // length at all.
  if (request.add_content_length && (!request.body.empty() || request.method == "PUT" || request.method == "POST")) {
    text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  return text + "\r\n";
}

HttpConnection::HttpConnection(std::uint16_t port) : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  impl_->socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
}

HttpConnection::~HttpConnection() = default;

HttpResponse HttpConnection::send(const HttpRequest& request) {
  write_raw(raw_head(request, impl_->port) + request.body);
  return read_response();
}

void HttpConnection::write_raw(const std::string& bytes) { asio::write(impl_->socket, asio::buffer(bytes)); }

// A total of 2.5 MiB goes out as two chunks of 1 MiB (size line "100000" in hex) and one of 512
// KiB ("80000").
bool HttpConnection::write_chunked_body(std::uint64_t total) {
  const std::string chunk(1024 * 1024, 'x');
  beast::error_code ec;
  for (std::uint64_t sent = 0; sent < total && !ec; sent += chunk.size()) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - sent));
    const std::string piece = chunk.substr(0, size);
    char size_line[32];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
    asio::write(impl_->socket, asio::buffer(std::string(size_line) + piece + "\r\n"), ec);
  }
  // A chunk of size zero ends the body; it is left out once a write has failed.
  if (!ec) asio::write(impl_->socket, asio::buffer(std::string("0\r\n\r\n")), ec);
  return !ec;
}

HttpResponse HttpConnection::read_response() {
  http::response_parser<http::string_body> parser;
  // Lifts the parser's default limit, which would make large replies fail.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  http::read(impl_->socket, impl_->buffer, parser);
  const auto& message = parser.get();
  HttpResponse response;
  response.status = message.result_int();
  for (const auto& field : message) {
    // When a header is repeated, its last value is the one kept.
    response.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  }
  response.body = message.body();
  return response;
}

// Blocks until a byte or the end arrives. It reads the socket and not the buffer, and a byte it
// finds is lost to read_response, so it belongs after the last reply.
bool HttpConnection::closed_by_server() {
  char byte = 0;
  beast::error_code ec;
  impl_->socket.read_some(asio::buffer(&byte, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

bool HttpConnection::answered_within(std::chrono::milliseconds limit) {
  if (impl_->buffer.size() > 0) return true;
  bool ready = false;
  impl_->socket.async_wait(tcp::socket::wait_read, [&](const beast::error_code& ec) { ready = !ec; });
  // An io_context that has run out of work stays stopped until restarted, so a second call would
  // otherwise return at once.
  impl_->io.restart();
  impl_->io.run_for(limit);
  if (!ready) {
    beast::error_code ignored;
    // The handler refers to the local `ready`, so it has to be cancelled and run to its end before
    // this method returns.
    impl_->socket.cancel(ignored);
    impl_->io.restart();
    impl_->io.run();
  }
  return ready;
}

HttpResponse send_request(std::uint16_t port, const HttpRequest& request) {
  HttpConnection connection(port);
  return connection.send(request);
}

}  // namespace klangbro::test
