/*
 * Checks which Host values the bridge takes as its own, first by calling is_own_host with a fixed
 * port, then over sockets against a running bridge. The socket test writes raw heads, so that it
 * decides itself whether Host is absent, single or doubled, and expects a refusal to look just
 * like that of a foreign origin.
 */
#include "bridge/host.h"

#include <gtest/gtest.h>

#include "bridge/bridge_fixture.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::get;
using test::HttpConnection;

// The name is compared without regard to case, but the port must be present and spelled exactly:
// "04321" is refused although it is the same number.
TEST(Host, AcceptsOnlyTheBridgesOwnAddressWithItsPort) {
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:4321", true},
      {"localhost:4321", true},
      {"LocalHost:4321", true},
      {"127.0.0.1", false},
      {"localhost", false},
      {"127.0.0.1:4322", false},
      {"127.0.0.1:04321", false},
      {"127.0.0.1:4321 ", false},
      {"evil.example:4321", false},
      {"127.0.0.1.evil:4321", false},
      {"localhost.:4321", false},
      {"[::1]:4321", false},
      {"", false},
      {":4321", false},
      {"127.0.0.2:4321", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_host(c.host, 4321), c.allowed) << c.host;
}

// Two Host headers are refused even when the first is right.
TEST(Host, RefusesARebindingHostBeforeAnythingElse) {
  BridgeFixture fixture;
  const std::string port = std::to_string(fixture.port());
  const std::string token = fixture.pair();
  const struct {
    std::vector<std::string> hosts;
    unsigned status;
  } cases[] = {
      {{"127.0.0.1:" + port}, 200},
      {{"localhost:" + port}, 200},
      {{}, 200},  // a local tool without Host
      {{"attacker.example:" + port}, 403},
      {{"127.0.0.1"}, 403},
      {{"127.0.0.1:" + port, "attacker.example:" + port}, 403},
  };
  for (const auto& c : cases) {
    for (const char* target : {"/status", "/containers"}) {
      // A valid token and an allowed origin go along, so a 403 can only come from the Host.
      auto request = get(target).header("Authorization", "Bearer " + token).header("Origin", "https://klangbro.se");
      for (const auto& host : c.hosts) request.header("Host", host);
      HttpConnection connection(fixture.port());
      // raw_head gets no port here and so adds no Host of its own, which the case without one
      // depends on.
      connection.write_raw(test::raw_head(request));
      const auto reply = connection.read_response();
      EXPECT_EQ(reply.status, c.status) << target << " " << (c.hosts.empty() ? "(none)" : c.hosts.back());
      if (c.status == 403) {
        EXPECT_EQ(reply.body, R"({"code":"ORIGIN","message":"that origin may not talk to the program"})");
        EXPECT_FALSE(reply.has_any_cross_origin_header());
      }
    }
  }
  // Not even a preflight or a pairing gets through.
  auto preflight = test::request("OPTIONS", "/status").header("Origin", "https://klangbro.se");
  preflight.header("Host", "attacker.example:" + port);
  HttpConnection connection(fixture.port());
  connection.write_raw(test::raw_head(preflight));
  EXPECT_EQ(connection.read_response().status, 403u);
}

}  // namespace
}  // namespace klangbro
