#pragma once
// A small synchronous HTTP client over loopback for the bridge's tests. Requests are written as raw text, so
// a test can send exactly the head it wants (doubled headers, odd forms, a head without its body).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace klangbro::test {

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/status";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool add_content_length = true;  // Content-Length of body, for requests that carry one

  // Views, not strings by value: GCC 12 misreads long literals copied into by-value strings here as
  // out-of-bounds writes (-Warray-bounds) once the callers are inlined.
  HttpRequest& header(std::string_view name, std::string_view value) {
    headers.emplace_back(std::string(name), std::string(value));
    return *this;
  }
};

HttpRequest get(std::string target);
HttpRequest request(std::string method, std::string target, std::string body = "");

struct HttpResponse {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  bool has(const std::string& lower_name) const { return headers.contains(lower_name); }
  std::string header(const std::string& lower_name) const;
  bool has_any_cross_origin_header() const;
};

// One connection, kept open between requests as long as the server keeps it.
class HttpConnection {
 public:
  explicit HttpConnection(std::uint16_t port);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  HttpResponse send(const HttpRequest& request);
  // Writes the raw bytes as they are; the reply is read with read_response.
  void write_raw(const std::string& bytes);
  // Writes a chunked body of `total` bytes in 1 MiB chunks; false when the server stopped taking them.
  bool write_chunked_body(std::uint64_t total);
  HttpResponse read_response();
  // True when the server has closed the connection (reading finds its end without any byte).
  bool closed_by_server();
  // True when a byte of an answer (or the connection's end) arrives within `limit`.
  bool answered_within(std::chrono::milliseconds limit);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// With a port, and unless the request names its own Host, the head carries "Host: 127.0.0.1:<port>" as a
// browser's would; without one it carries no Host, as some local tools send.
std::string raw_head(const HttpRequest& request, std::optional<std::uint16_t> port = std::nullopt);

// One request on a fresh connection.
HttpResponse send_request(std::uint16_t port, const HttpRequest& request);

}  // namespace klangbro::test
