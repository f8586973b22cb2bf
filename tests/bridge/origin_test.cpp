/*
 * Checks the bridge's rule on the Origin header, first as a plain function on strings, then
 * through whole requests to a running bridge. Together the tests fix the order of decisions: a
 * foreign origin is refused before token or path matter, a preflight from an allowed origin is
 * answered without routing, and everything else is routed. Replies to an allowed origin name it in
 * their cross-origin headers, while refusals and requests without an origin get none of these
 * headers.
 */
#include "bridge/origin.h"

#include <gtest/gtest.h>

#include "bridge/bridge_fixture.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::get;
using test::request;

// The site's origins must match to the letter, so a trailing slash, an explicit port 443 or
// capitals are refused. Local pages may use http with any port made of digits; its range is not
// checked, as 99999999 shows.
TEST(OriginPolicy, AllowsTheSiteAndLocalPagesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://klangbro.se", true},
      {"https://www.klangbro.se", true},
      {"https://klangbro.se/", false},
      {"https://klangbro.se:443", false},
      {"http://klangbro.se", false},
      {"HTTPS://KLANGBRO.SE", false},
      {"https://evil.klangbro.se", false},
      {"http://localhost", true},
      {"http://localhost:5173", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:99999999", true},
      {"http://localhost:", false},
      {"http://localhost:80a", false},
      {"http://localhost.evil.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"https://localhost", false},
      {"HTTP://LOCALHOST", false},
      {"null", false},
      {"", false},
      {"http://localhost:80\x7f", false},
      {"https://klangbro.se\xc3\xa5", false},
  };
  for (const auto& [origin, allowed] : cases) EXPECT_EQ(is_allowed_origin(origin), allowed) << origin;
}

class OriginGuard : public ::testing::Test {
 protected:
  // The allowed origin must come back as it was sent, never as a wildcard, and "Vary: Origin"
  // keeps caches from giving one origin's reply to another. Credentials and exposed headers must
  // be absent.
  void expect_cross_origin_headers(const test::HttpResponse& reply, const std::string& origin) {
    EXPECT_EQ(reply.header("access-control-allow-origin"), origin);
    EXPECT_EQ(reply.header("vary"), "Origin");
    EXPECT_EQ(reply.header("access-control-allow-methods"), "GET, POST, PUT, OPTIONS");
    EXPECT_EQ(reply.header("access-control-allow-headers"), "Authorization, Content-Type");
    EXPECT_EQ(reply.header("access-control-max-age"), "600");
    EXPECT_EQ(reply.header("access-control-allow-private-network"), "true");
    EXPECT_FALSE(reply.has("access-control-allow-credentials"));
    EXPECT_FALSE(reply.has("access-control-expose-headers"));
  }
  BridgeFixture fixture;
};

TEST_F(OriginGuard, AnswersWithoutCrossOriginHeadersWhenNoOriginIsSent) {
  const auto reply = fixture.send(get("/status"));
  EXPECT_EQ(reply.status, 200u);
  EXPECT_FALSE(reply.has_any_cross_origin_header());
}

// Errors need the headers too: without them a browser hides the reply from the page, which then
// could not tell a 401 from a lost connection.
TEST_F(OriginGuard, EchoesAnAllowedOriginOnEveryKindOfReply) {
  for (const std::string origin : {"https://www.klangbro.se", "http://localhost:5173"}) {
    const auto status = fixture.send(get("/status").header("Origin", origin));
    EXPECT_EQ(status.status, 200u);
    expect_cross_origin_headers(status, origin);
    const auto unpaired = fixture.send(get("/containers").header("Origin", origin));
    EXPECT_EQ(unpaired.status, 401u);
    EXPECT_EQ(unpaired.body, R"({"code":"UNPAIRED","message":"pair the site with the program first"})");
    expect_cross_origin_headers(unpaired, origin);
    // /pair does not take GET, which gives a 405 to look at.
    const auto not_allowed = fixture.send(get("/pair").header("Origin", origin));
    EXPECT_EQ(not_allowed.status, 405u);
    expect_cross_origin_headers(not_allowed, origin);
  }
}

TEST_F(OriginGuard, RefusesOtherOriginsWithoutRoutingThem) {
  // With a valid token in the request, the refusal can only be due to the origin.
  const std::string token = fixture.pair();
  for (const std::string target : {"/status", "/containers", "/nowhere"}) {
    auto req = get(target).header("Origin", "https://evil.example").header("Authorization", "Bearer " + token);
    const auto reply = fixture.send(req);
    EXPECT_EQ(reply.status, 403u) << target;
    EXPECT_EQ(reply.header("content-type"), "application/json");
    EXPECT_EQ(reply.body, R"({"code":"ORIGIN","message":"that origin may not talk to the program"})");
    EXPECT_FALSE(reply.has_any_cross_origin_header());
  }
}

// Even a path that leads nowhere gets a 204, and no token is needed, since browsers send
// preflights without the Authorization header.
TEST_F(OriginGuard, AnswersPreflightsItselfWhateverThePath) {
  for (const std::string target : {"/containers", "/containers/resident/3", "/nowhere"}) {
    // The first of SITE_ORIGINS has to be the plain site address, which the comparison below
    // spells out.
    const auto reply = fixture.send(request("OPTIONS", target)
                                        .header("Origin", SITE_ORIGINS[0].data())
                                        .header("Access-Control-Request-Method", "PUT")
                                        .header("Access-Control-Request-Private-Network", "true"));
    EXPECT_EQ(reply.status, 204u) << target;
    EXPECT_TRUE(reply.body.empty());
    expect_cross_origin_headers(reply, "https://klangbro.se");
  }
  // Browsers send "null" for pages without an origin of their own, such as sandboxed frames.
  const auto refused = fixture.send(request("OPTIONS", "/containers").header("Origin", "null"));
  EXPECT_EQ(refused.status, 403u);
  EXPECT_FALSE(refused.has_any_cross_origin_header());
}

// Without an Origin it is no preflight, so the routes answer: /pair refuses the method, and
// /containers asks for a token first.
TEST_F(OriginGuard, RoutesOptionsWithoutOriginLikeAnyMethod) {
  EXPECT_EQ(fixture.send(request("OPTIONS", "/pair")).status, 405u);
  EXPECT_EQ(fixture.send(request("OPTIONS", "/containers")).status, 401u);
}

// Both orders are tried, so neither a later good origin nor a later bad one changes the verdict.
TEST_F(OriginGuard, JudgesOnlyTheFirstOriginHeader) {
  const auto allowed = fixture.send(get("/status").header("Origin", "http://localhost").header("Origin", "null"));
  EXPECT_EQ(allowed.status, 200u);
  EXPECT_EQ(allowed.header("access-control-allow-origin"), "http://localhost");
  const auto refused = fixture.send(get("/status").header("Origin", "null").header("Origin", "http://localhost"));
  EXPECT_EQ(refused.status, 403u);
}

}  // namespace
}  // namespace klangbro
