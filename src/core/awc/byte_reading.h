#pragma once
// The two byte-level helpers every reader of the container format needs: little-endian words and a bounds test
// that cannot overflow, whatever counts a crafted header declares.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace klangbro {

// The little-endian word at `bytes`, which must hold sizeof(Word) bytes.
template <typename Word>
Word load_le(const std::byte* bytes) {
  Word value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  return value;
}

// True when `count` items of `width` bytes from `position` end within `available` (no overflow possible).
inline bool fits(std::uint64_t position, std::uint64_t count, std::uint64_t width, std::uint64_t available) {
  return position <= available && count <= (available - position) / width;
}

}  // namespace klangbro
