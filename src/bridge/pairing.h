#pragma once
// Pairing by code, bearer tokens, and the operations the window uses.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/bridge_state.h"
#include "core/errors.h"

namespace klangbro {

inline constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t CODE_LENGTH = 6;
inline constexpr std::uint32_t WRONG_CODE_LIMIT = 5;
inline constexpr std::size_t TOKEN_BYTES = 32;

std::string next_pairing_code();

struct PairingInfo {
  std::string code;
  std::uint16_t port = 0;
  std::uint64_t paired_sites = 0;
};
nlohmann::ordered_json pairing_info_to_json(const PairingInfo& info);

PairingInfo pairing_info(BridgeState& bridge);
std::string renew_pairing_code(BridgeState& bridge);
Result<void> forget_pairings(BridgeState& bridge);

}  // namespace klangbro
