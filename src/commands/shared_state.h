#pragma once
// The one value the window shell holds for the commands.
#include <memory>

#include "bridge/bridge_state.h"
#include "core/state/app_state.h"

namespace klangbro {

struct SharedState {
  std::shared_ptr<AppState> app;
  std::shared_ptr<BridgeState> bridge;
};

}  // namespace klangbro
