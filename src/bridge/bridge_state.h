#pragma once
// The bridge's shared state: the application, the pairing code and the bound port.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/limits.h"
#include "bridge/pairing_line.h"
#include "bridge/pairing_throttle.h"
#include "core/state/app_state.h"

namespace klangbro {

struct PairingState {
  std::string code;
  std::uint32_t wrong_attempts = 0;
  bool renewed_after_wrong_codes = false;  // this code replaced one that had too many wrong entries
};

class BridgeState {
 public:
  // Starts with a fresh pairing code and port 0.
  explicit BridgeState(std::shared_ptr<AppState> app);

  const std::shared_ptr<AppState> app;
  std::mutex pairing_mutex;  // taken before the settings lock
  PairingState pairing;
  std::atomic<std::uint16_t> port{0};
  PairingThrottle pairing_throttle;  // shared by every connection
  PairingLine pairing_line{pairing_throttle};
  BridgeLimits limits;  // set before the bridge starts
};

}  // namespace klangbro
