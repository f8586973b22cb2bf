// The bridge under a usual desktop's descriptor limit, over real loopback sockets: a child process whose
// descriptors are limited (fork, setrlimit, /proc), so this part is for Linux only.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"

namespace klangbro {
namespace {

using test::get;
using test::HttpConnection;
using test::request;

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
  // Each client connection here has its own I/O context: a socket, an epoll, an event and a timer descriptor.
  constexpr rlim_t needed = 1100 * 4 + 200;
  if (own.rlim_max < needed) GTEST_SKIP() << "this process may not open " << needed << " descriptors";
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);

  LimitedBridge bridge(1024);
  ASSERT_NE(bridge.port, 0) << "the bridge did not start";
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 1100; ++i) idle.push_back(std::make_unique<HttpConnection>(bridge.port));

  const auto paired = HttpConnection(bridge.port)
                          .send(request("POST", "/pair", R"({"code":")" + bridge.code + R"("})")
                                    .header("Content-Type", "application/json"));
  ASSERT_EQ(paired.status, 200u) << paired.body;
  const std::string token = nlohmann::json::parse(paired.body)["token"];
  EXPECT_EQ(HttpConnection(bridge.port).send(get("/status")).status, 200u);
  const auto container = HttpConnection(bridge.port)
                             .send(get("/containers/resident/0")
                                       .header("Authorization", "Bearer " + token)
                                       .header("Origin", "https://klangbro.se"));
  EXPECT_EQ(container.status, 200u);
  EXPECT_EQ(container.body.size(), 2000u);
  EXPECT_TRUE(bridge.running());
  EXPECT_LT(bridge.open_descriptors(), 400u);
  EXPECT_TRUE(idle.front()->closed_by_server());
}
#endif

}  // namespace
}  // namespace klangbro
