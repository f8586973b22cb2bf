#pragma once
// What the bridge remembers and announces about its port: the settings' "port" and bridge.json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_state.h"

namespace klangbro {

inline constexpr std::string_view BRIDGE_FILE_NAME = "bridge.json";

// The port bound at the last start, when it is one worth trying again (not below MIN_REMEMBERED_PORT).
std::optional<std::uint16_t> port_to_try_first(BridgeState& bridge);

// bridge.json's text: {"port", "version", "pid"} with two-space indentation and no final line feed.
std::string bridge_file_text(std::uint16_t port, std::string_view version, std::uint32_t pid);

// After binding: publishes the port, saves it in the settings and writes bridge.json; failures to write
// either file are ignored, the bridge serves all the same.
void announce_port(BridgeState& bridge, std::uint16_t port);

// As the program ends: removes bridge.json when it is still the one this process wrote, so that nothing names
// a process that is gone. Failures are ignored; the next start writes the file anew.
void withdraw_announcement(BridgeState& bridge);

}  // namespace klangbro
