#include "bridge/bridge_state.h"

#include "bridge/pairing.h"

namespace klangbro {

BridgeState::BridgeState(std::shared_ptr<AppState> app_state)
    : app(std::move(app_state)), pairing{next_pairing_code(), 0, false} {}

}  // namespace klangbro
