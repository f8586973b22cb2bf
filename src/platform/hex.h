#pragma once
// Bytes as lower-case hexadecimal digits, two per byte.
#include <cstddef>
#include <span>
#include <string>

namespace klangbro::platform {

std::string hex_lower(std::span<const std::byte> bytes);

}  // namespace klangbro::platform
