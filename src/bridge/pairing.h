#pragma once
// Pairing by code, bearer tokens, and the operations the window uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "bridge/bridge_state.h"
#include "core/base/errors.h"
#include "core/base/warning.h"

namespace klangbro {

inline constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t CODE_LENGTH = 6;
inline constexpr std::uint32_t WRONG_CODE_LIMIT = 5;
inline constexpr std::size_t TOKEN_BYTES = 32;

// CODE_LENGTH characters drawn uniformly from CODE_ALPHABET by the system's secure generator.
std::string next_pairing_code();

struct PairingInfo {
  std::string code;
  std::uint16_t port = 0;
  std::uint64_t paired_sites = 0;
  // The code shown was made because the one before had too many wrong entries ("renewedAfterWrongCodes", only
  // when true), until the player asks for a new code.
  bool renewed_after_wrong_codes = false;
};
nlohmann::ordered_json pairing_info_to_json(const PairingInfo& info);

PairingInfo pairing_info(BridgeState& bridge);
std::string renew_pairing_code(BridgeState& bridge);
// How many paired sites were shut out.
Result<std::uint64_t> forget_pairings(BridgeState& bridge);

// One entry of the code: a new token when it was right, else the entries left for this code
// (0: that was the last one and a new code is shown).
struct PairingAttempt {
  std::optional<std::string> token;
  std::uint32_t attempts_left = 0;
  // The token could not be saved in settings.json: the pairing lasts only until the program ends.
  std::optional<Warning> not_saved;
};
// Compares the entry (trimmed, letter case ignored) with the code, counts wrong entries and renews the code;
// a right entry stores the token's digest in the settings. IO only if no random bytes could be had.
Result<PairingAttempt> try_pairing_code(BridgeState& bridge, std::string_view entered);

// The token of an Authorization value "Bearer <token>" (exactly that word and one space), trimmed of blanks
// and tabs; nothing for any other form.
std::optional<std::string_view> bearer_token(std::string_view authorization);
// True when the first Authorization header carries a token whose digest is stored in the settings.
bool has_valid_token(BridgeState& bridge, std::optional<std::string_view> authorization);

}  // namespace klangbro
