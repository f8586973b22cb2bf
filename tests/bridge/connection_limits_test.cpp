// Time-outs and the cap on open connections, over real loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/bridge_fixture.h"

namespace klangbro {
namespace {

using namespace std::chrono_literals;
using test::BridgeFixture;
using test::get;
using test::HttpConnection;
using test::request;

// A bridge with short time-outs, so that the tests wait a second rather than a minute.
std::unique_ptr<BridgeFixture> quick_bridge(std::size_t max_connections = 256,
                                            std::chrono::milliseconds idle_timeout = 800ms) {
  // The bridge is built but not started, because the limits below have to be in place before it
  // takes its first connection.
  auto fixture = std::make_unique<BridgeFixture>(
      test::BridgeOptions{.with_game = true, .remembered_port = std::nullopt, .start = false});
  fixture->bridge->limits.head_timeout = 400ms;
  fixture->bridge->limits.body_inactivity = 600ms;
  fixture->bridge->limits.idle_timeout = idle_timeout;
  fixture->bridge->limits.max_connections = max_connections;
  fixture->start();
  return fixture;
}

// Four connections each stall at a different point. One sleep of 1500 ms outlasts the head (400
// ms), body (600 ms) and idle (800 ms) limits together, so a single wait serves them all.
TEST(ConnectionLimits, ClosesHalfSentHeadsBodiesAndIdleConnections) {
  auto fixture = quick_bridge();
  HttpConnection half_head(fixture->port());
  half_head.write_raw("GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fixture->port()) + "\r\n");
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  // Without this, raw_head would add "Content-Length: 0" for the empty body of a POST, beside the
  // 100 set by hand.
  pair.add_content_length = false;
  pair.header("Content-Length", "100");
  HttpConnection half_body(fixture->port());
  // Eight of the promised 100 bytes are sent, so the bridge is left waiting in the middle of a
  // body.
  half_body.write_raw(test::raw_head(pair) + R"({"code":)");
  // One full exchange first, so that this connection is idle between requests rather than still
  // before its first.
  HttpConnection idle(fixture->port());
  EXPECT_EQ(idle.send(get("/status")).status, 200u);
  HttpConnection never_spoke(fixture->port());

  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(half_head.closed_by_server());
  EXPECT_TRUE(never_spoke.closed_by_server());
  EXPECT_TRUE(idle.closed_by_server());
  // The body's reader gave up; whatever it answered, the connection is gone.
  bool closed = false;
  // closed_by_server would say false if an answer were waiting to be read, so answers are read off
  // until reading throws at the connection's end.
  for (int i = 0; i < 4 && !closed; ++i) {
    try {
      half_body.read_response();
    } catch (const std::exception&) {
      closed = true;
    }
  }
  EXPECT_TRUE(closed);
}

// The 18 bytes take about 1.8 s at 100 ms each, three times the 600 ms allowed for silence. The
// final 403 shows that the whole body arrived and its code was judged.
TEST(ConnectionLimits, KeepsABodyThatTricklesInWithinTheInactivityTime) {
  auto fixture = quick_bridge();
  const std::string body = R"({"code":"AAAAAAA"})";
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  pair.add_content_length = false;
  pair.header("Content-Length", std::to_string(body.size()));
  HttpConnection connection(fixture->port());
  connection.write_raw(test::raw_head(pair));
  // Longer in total than the inactivity time-out, never silent for that long.
  for (char c : body) {
    std::this_thread::sleep_for(100ms);
    connection.write_raw(std::string(1, c));
  }
  EXPECT_EQ(connection.read_response().status, 403u);
}

TEST(ConnectionLimits, AnswersAPairingEntryThatWaitsItsTurnLongerThanAnyTimeOut) {
  auto fixture = quick_bridge();
  const auto wrong = request("POST", "/pair", R"({"code":"ZZZZZZ1"})").header("Content-Type", "application/json");
  // Uses up the entries that are judged at once. The code has seven characters, so it can never
  // match a real one of six.
  for (std::uint32_t i = 0; i < PAIRING_BURST; ++i) EXPECT_EQ(HttpConnection(fixture->port()).send(wrong).status, 403u);
  // The next entry waits an interval for its turn: the bridge's own wait is no silence of the client's.
  HttpConnection waiting(fixture->port());
  // The code is read only now, since the wrong entries above may have caused a new one to be
  // drawn.
  const auto reply = waiting.send(request("POST", "/pair", R"({"code":")" + fixture->current_code() + R"("})")
                                      .header("Content-Type", "application/json"));
  EXPECT_EQ(reply.status, 200u) << reply.body;
}

// An idle time-out of 60 s keeps time out of the matter: within this test only the cap of 8 can
// close a connection.
TEST(ConnectionLimits, ClosesTheOldestIdleConnectionToMakeRoom) {
  auto fixture = quick_bridge(8, 60s);
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<HttpConnection>(fixture->port()));
    EXPECT_EQ(idle.back()->send(get("/status")).status, 200u);
  }
  // The ninth connection, one more than the cap.
  HttpConnection newcomer(fixture->port());
  EXPECT_EQ(newcomer.send(get("/status")).status, 200u);
  EXPECT_TRUE(idle.front()->closed_by_server());
  // The youngest is checked with a request, because closed_by_server would block on a connection
  // that is open and silent.
  EXPECT_EQ(idle.back()->send(get("/status")).status, 200u);
}

}  // namespace
}  // namespace klangbro
