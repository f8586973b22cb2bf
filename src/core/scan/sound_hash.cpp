// The id under which the game files a sound: a hash of its name, cut to the 29 bits of an AWC stream id.
#include "core/scan/names.h"
#include "core/base/unicode_text.h"
#include "platform/utf8.h"

namespace klangbro {

namespace {

std::uint32_t one_at_a_time(std::string_view bytes) {
  std::uint32_t hash = 0;
  for (const char c : bytes) {
    hash += static_cast<unsigned char>(c);
    hash += hash << 10;
    hash ^= hash >> 6;
  }
  hash += hash << 3;
  hash ^= hash >> 11;
  hash += hash << 15;
  return hash;
}

}  // namespace

std::uint32_t sound_name_hash(std::string_view sound) {
  return one_at_a_time(lower_case_utf8(platform::trim_unicode_space(sound))) & 0x1FFFFFFF;
}

}  // namespace klangbro
