/*
 * Gathers the method, target and chosen header fields of a parsed request as views, so that
 * plan_request can decide without touching the HTTP library's types.
 */
#include "bridge/request_head.h"

namespace klangbro {
namespace {

// When a name is repeated, find gives the first field. A field that is present but empty comes
// back as an empty view, not as nullopt, so callers can tell it from a missing one.
std::optional<std::string_view> first_field(const http::request_header<>& request, http::field name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::nullopt;
  return std::string_view(found->value().data(), found->value().size());
}

}  // namespace

RequestHead head_of(const RequestParser& parser) {
  const auto& request = parser.get();
  RequestHead head;
  head.method = std::string_view(request.method_string().data(), request.method_string().size());
  head.target = std::string_view(request.target().data(), request.target().size());
  head.origin = first_field(request, http::field::origin);
  head.authorization = first_field(request, http::field::authorization);
  head.content_type = first_field(request, http::field::content_type);
  head.transfer_encoding = first_field(request, http::field::transfer_encoding);
  // Repeated Host fields are all gathered because names_this_bridge tests each one; the first
  // alone could hide a foreign second.
  const auto [hosts_begin, hosts_end] = request.equal_range(http::field::host);
  for (auto host = hosts_begin; host != hosts_end; ++host) {
    head.hosts.emplace_back(host->value().data(), host->value().size());
  }
  if (const auto length = parser.content_length()) head.content_length = *length;
  return head;
}

}  // namespace klangbro
