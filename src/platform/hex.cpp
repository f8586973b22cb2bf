#include "platform/hex.h"

namespace klangbro::platform {

std::string hex_lower(std::span<const std::byte> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::byte byte : bytes) {
    const auto value = std::to_integer<unsigned>(byte);
    hex.push_back(DIGITS[value >> 4]);
    hex.push_back(DIGITS[value & 0x0F]);
  }
  return hex;
}

}  // namespace klangbro::platform
