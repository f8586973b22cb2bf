// Time-outs and the cap on open connections, over real loopback sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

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
  auto fixture = std::make_unique<BridgeFixture>(test::BridgeOptions{.with_game = true, .remembered_port = std::nullopt, .start = false});
  fixture->bridge->limits.head_timeout = 400ms;
  fixture->bridge->limits.body_inactivity = 600ms;
  fixture->bridge->limits.idle_timeout = idle_timeout;
  fixture->bridge->limits.max_connections = max_connections;
  fixture->start();
  return fixture;
}

TEST(ConnectionLimits, ClosesHalfSentHeadsBodiesAndIdleConnections) {
  auto fixture = quick_bridge();
  HttpConnection half_head(fixture->port());
  half_head.write_raw("GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fixture->port()) + "\r\n");
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  pair.add_content_length = false;
  pair.header("Content-Length", "100");
  HttpConnection half_body(fixture->port());
  half_body.write_raw(test::raw_head(pair) + R"({"code":)");
  HttpConnection idle(fixture->port());
  EXPECT_EQ(idle.send(get("/status")).status, 200u);
  HttpConnection never_spoke(fixture->port());

  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(half_head.closed_by_server());
  EXPECT_TRUE(never_spoke.closed_by_server());
  EXPECT_TRUE(idle.closed_by_server());
  // The body's reader gave up; whatever it answered, the connection is gone.
  bool closed = false;
  for (int i = 0; i < 4 && !closed; ++i) {
    try {
      half_body.read_response();
    } catch (const std::exception&) {
      closed = true;
    }
  }
  EXPECT_TRUE(closed);
}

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
  for (std::uint32_t i = 0; i < PAIRING_BURST; ++i) EXPECT_EQ(HttpConnection(fixture->port()).send(wrong).status, 403u);
  // The next entry waits an interval for its turn: the bridge's own wait is no silence of the client's.
  HttpConnection waiting(fixture->port());
  const auto reply = waiting.send(request("POST", "/pair", R"({"code":")" + fixture->current_code() + R"("})")
                                      .header("Content-Type", "application/json"));
  EXPECT_EQ(reply.status, 200u) << reply.body;
}

TEST(ConnectionLimits, ClosesTheOldestIdleConnectionToMakeRoom) {
  auto fixture = quick_bridge(8, 60s);
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<HttpConnection>(fixture->port()));
    EXPECT_EQ(idle.back()->send(get("/status")).status, 200u);
  }
  HttpConnection newcomer(fixture->port());
  EXPECT_EQ(newcomer.send(get("/status")).status, 200u);
  EXPECT_TRUE(idle.front()->closed_by_server());
  EXPECT_EQ(idle.back()->send(get("/status")).status, 200u);
}

#ifdef KLANGBRO_BRIDGE_TEST_SERVER
// The test bridge as a child process whose descriptors are limited, as on a usual desktop.
class LimitedBridge {
 public:
  explicit LimitedBridge(rlim_t descriptors) {
    int to_parent[2];
    int from_parent[2];
    if (::pipe(to_parent) != 0 || ::pipe(from_parent) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      const rlimit limit{descriptors, descriptors};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ::dup2(from_parent[0], 0);
      ::dup2(to_parent[1], 1);
      ::close(to_parent[0]);
      ::close(from_parent[1]);
      ::execl(KLANGBRO_BRIDGE_TEST_SERVER, KLANGBRO_BRIDGE_TEST_SERVER, nullptr);
      ::_exit(127);
    }
    ::close(to_parent[1]);
    ::close(from_parent[0]);
    input_ = from_parent[1];
    output_ = ::fdopen(to_parent[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, output_) != nullptr) {
      const std::string text(line);
      if (text.starts_with("port ")) port = static_cast<std::uint16_t>(std::stoi(text.substr(5)));
      if (text.starts_with("code ")) code = text.substr(5, text.size() - 6);
      if (text.starts_with("ready")) break;
    }
  }
  ~LimitedBridge() {
    ::close(input_);  // the server ends when its input ends
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (output_ != nullptr) std::fclose(output_);
  }
  bool running() const { return ::kill(pid_, 0) == 0; }
  std::size_t open_descriptors() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd")) {
      ++count;
    }
    return count;
  }

  std::uint16_t port = 0;
  std::string code;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

TEST(ConnectionLimits, ServesTheSiteWhileElevenHundredIdleConnectionsAreOpen) {
  // This process holds the client ends, so it needs more descriptors than the bridge is given.
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max < 1400) GTEST_SKIP() << "this process may not open 1,400 descriptors";
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);

  LimitedBridge bridge(1024);
  ASSERT_NE(bridge.port, 0) << "the bridge did not start";
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 1100; ++i) idle.push_back(std::make_unique<HttpConnection>(bridge.port));

  const auto paired = HttpConnection(bridge.port).send(
      request("POST", "/pair", R"({"code":")" + bridge.code + R"("})").header("Content-Type", "application/json"));
  ASSERT_EQ(paired.status, 200u) << paired.body;
  const std::string token = nlohmann::json::parse(paired.body)["token"];
  EXPECT_EQ(HttpConnection(bridge.port).send(get("/status")).status, 200u);
  const auto container = HttpConnection(bridge.port).send(
      get("/containers/resident/0").header("Authorization", "Bearer " + token).header("Origin", "https://klangbro.se"));
  EXPECT_EQ(container.status, 200u);
  EXPECT_EQ(container.body.size(), 2000u);
  EXPECT_TRUE(bridge.running());
  EXPECT_LT(bridge.open_descriptors(), 400u);
  EXPECT_TRUE(idle.front()->closed_by_server());
}
#endif

}  // namespace
}  // namespace klangbro
