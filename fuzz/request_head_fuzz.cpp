// Request heads as the bridge decides on them: parsed by the HTTP parser, then the Host, framing, origin,
// route and pairing decisions, all before any body byte is read.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <variant>

#include "bridge/request_head.h"
#include "bridge/request_plan.h"
#include "core/state/settings.h"
#include "fuzz_input.h"

namespace {

using namespace klangbro;

constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

BridgeState& bridge() {
  static const std::shared_ptr<BridgeState> state = [] {
    Settings settings;
    settings.tokens.push_back(token_digest(TOKEN));
    GameSearchSources sources;
    sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
      return std::nullopt;
    };
    sources.extra_steam_roots = [] { return std::vector<std::filesystem::path>{}; };
    const auto root = fuzz::scratch_folder();
    auto app = std::make_shared<AppState>("0.1.0", AppPaths{root / "data", root / "local"}, std::move(settings),
                                          std::move(sources), std::make_shared<platform::SystemFileSystem>());
    auto made = std::make_shared<BridgeState>(app);
    made->port = 4321;
    return made;
  }();
  return *state;
}

bool refused_as_foreign(const Reply& reply) {
  return reply.status == 403 && reply.body.find("ORIGIN") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RequestParser parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::error_code ec;
  std::size_t used = 0;
  while (!ec && !parser.is_header_done() && used < size) {
    used += parser.put(asio::buffer(data + used, size - used), ec);
    if (ec == http::error::need_more) break;
  }
  if (ec || !parser.is_header_done()) return 0;

  const RequestHead head = head_of(parser);
  const RequestPlan plan = plan_request(bridge(), head);
  const bool foreign_host = std::ranges::any_of(head.hosts, [](std::string_view host) {
    return host != "127.0.0.1:4321" && !beast::iequals(beast::string_view(host.data(), host.size()), "localhost:4321");
  });
  if (foreign_host && !(std::holds_alternative<Reply>(plan.next) && refused_as_foreign(std::get<Reply>(plan.next)))) {
    std::abort();
  }
  if (const auto* call = std::get_if<RouteCall>(&plan.next)) {
    if (head.content_length && *head.content_length > body_limit_for(call->route) && needs_body(call->route)) {
      std::abort();
    }
    if (head.content_length && head.transfer_encoding) std::abort();
  }
  return 0;
}
