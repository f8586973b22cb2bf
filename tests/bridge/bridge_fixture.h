#pragma once
// A running bridge on loopback over temporary folders: data folders, and a game folder whose two archives
// hold open containers built in code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_state.h"
#include "bridge/http_client.h"
#include "bridge/runtime.h"
#include "core/state/app_state.h"

namespace klangbro::test {

inline constexpr const char* SITE = "https://klangbro.se";

struct BridgeOptions {
  bool with_game = true;
  std::optional<std::uint16_t> remembered_port;
  bool start = true;
};

class BridgeFixture {
 public:
  explicit BridgeFixture(BridgeOptions options = {});
  ~BridgeFixture();

  void start();
  // The bound port; waits for the bridge to bind (or fails the test when it stopped instead).
  std::uint16_t port();
  std::string current_code();
  // Pairs with the code the window would show and returns the token.
  std::string pair();
  HttpResponse send(const HttpRequest& request) { return send_request(port(), request); }
  HttpResponse send_with_token(HttpRequest request, const std::string& token);
  std::optional<std::string> stopped_description();

  std::filesystem::path data_dir() const;
  std::filesystem::path resident() const;
  std::filesystem::path weapons() const;
  std::string read(const std::filesystem::path& file) const;

  // Lengths of RESIDENT's open containers, in file order.
  std::vector<std::uint64_t> resident_lengths{2000, 3000, 5000};

  std::filesystem::path root;
  std::shared_ptr<AppState> app;
  std::shared_ptr<BridgeState> bridge;

 private:
  void write_game();
  std::mutex stopped_mutex_;
  std::optional<std::string> stopped_;
  std::unique_ptr<Runtime> runtime_;  // destroyed first: its threads use the states above
};

}  // namespace klangbro::test
