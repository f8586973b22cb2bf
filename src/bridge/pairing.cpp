#include "bridge/pairing.h"

#include <array>
#include <cstddef>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "core/state/settings.h"
#include "platform/hex.h"
#include "platform/system.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

// The largest multiple of the alphabet's size that fits in a byte: bytes at or above it are drawn again, so
// that every character is equally likely.
constexpr unsigned UNBIASED_BYTE_LIMIT = 256 / CODE_ALPHABET.size() * CODE_ALPHABET.size();

Result<std::string> draw_code() {
  std::string code;
  std::array<std::byte, 32> random{};
  while (code.size() < CODE_LENGTH) {
    if (auto filled = platform::random_bytes(random); !filled) return fail(errors::io(filled.error()));
    for (std::byte byte : random) {
      const auto value = std::to_integer<unsigned>(byte);
      if (value >= UNBIASED_BYTE_LIMIT) continue;
      code.push_back(CODE_ALPHABET[value % CODE_ALPHABET.size()]);
      if (code.size() == CODE_LENGTH) break;
    }
  }
  return code;
}

Result<std::string> draw_token() {
  std::array<std::byte, TOKEN_BYTES> random{};
  if (auto filled = platform::random_bytes(random); !filled) return fail(errors::io(filled.error()));
  return platform::hex_lower(random);
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool matches_code(std::string_view code, std::string_view entered) {
  if (code.size() != CODE_LENGTH || entered.size() != code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (ascii_upper(code[i]) != ascii_upper(entered[i])) return false;
  }
  return true;
}

// Called with the pairing lock held.
Result<PairingAttempt> count_wrong_entry(PairingState& pairing) {
  ++pairing.wrong_attempts;
  if (pairing.wrong_attempts < WRONG_CODE_LIMIT) {
    return PairingAttempt{std::nullopt, WRONG_CODE_LIMIT - pairing.wrong_attempts, std::nullopt};
  }
  auto fresh = draw_code();
  if (!fresh) return fail(fresh.error());
  pairing = PairingState{*fresh, 0, true};
  return PairingAttempt{std::nullopt, 0, std::nullopt};
}

}  // namespace

std::string next_pairing_code() {
  auto code = draw_code();
  // Without the system's generator no code can be made that others cannot guess; going on with a weak or
  // empty code would open the bridge to any page.
  if (!code) std::abort();
  return *code;
}

nlohmann::ordered_json pairing_info_to_json(const PairingInfo& info) {
  nlohmann::ordered_json json;
  json["code"] = info.code;
  json["port"] = info.port;
  json["pairedSites"] = info.paired_sites;
  if (info.renewed_after_wrong_codes) json["renewedAfterWrongCodes"] = true;
  return json;
}

PairingInfo pairing_info(BridgeState& bridge) {
  PairingInfo info;
  {
    std::scoped_lock lock(bridge.pairing_mutex);
    info.code = bridge.pairing.code;
    info.renewed_after_wrong_codes = bridge.pairing.renewed_after_wrong_codes;
  }
  info.port = bridge.port.load();
  info.paired_sites = bridge.app->settings_copy().tokens.size();
  return info;
}

std::string renew_pairing_code(BridgeState& bridge) {
  std::string code = next_pairing_code();
  std::scoped_lock lock(bridge.pairing_mutex);
  bridge.pairing = PairingState{code, 0, false};
  return code;
}

Result<std::uint64_t> forget_pairings(BridgeState& bridge) {
  std::uint64_t forgotten = 0;
  bridge.app->change_settings([&](Settings& settings) {
    forgotten = settings.tokens.size();
    settings.tokens.clear();
  });
  if (auto saved = bridge.app->save_settings(); !saved) return fail(saved.error());
  return forgotten;
}

Result<PairingAttempt> try_pairing_code(BridgeState& bridge, std::string_view entered) {
  std::scoped_lock lock(bridge.pairing_mutex);
  if (!matches_code(bridge.pairing.code, platform::trim_unicode_space(entered)))
    return count_wrong_entry(bridge.pairing);

  auto token = draw_token();
  if (!token) return fail(token.error());
  auto fresh = draw_code();
  if (!fresh) return fail(fresh.error());
  bridge.app->change_settings([&](Settings& settings) { settings.tokens.push_back(token_digest(*token)); });
  // A failed save leaves the token valid until the program ends, and the site is told so.
  std::optional<Warning> not_saved;
  if (auto saved = bridge.app->save_settings(); !saved) {
    not_saved = Warning{WarningCode::PairingNotSaved,
                        "the pairing could not be saved in settings.json and lasts only until the program ends: " +
                            saved.error().message};
  }
  bridge.pairing = PairingState{*fresh, 0, false};
  return PairingAttempt{std::move(*token), 0, std::move(not_saved)};
}

}  // namespace klangbro
