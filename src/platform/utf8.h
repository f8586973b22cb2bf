#pragma once
// UTF-8 text checks and conversions shared by paths, settings, the registry and the game-folder search.
#include <cstddef>
#include <string>
#include <string_view>

namespace klangbro::platform {

struct Utf8Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes taken; on failure the length of the ill-formed part (at least 1)
  bool valid = false;
};

// The code point that starts at byte `at` (which must be inside the text).
Utf8Decoded decode_utf8_at(std::string_view bytes, std::size_t at);
void append_utf8(std::string& out, char32_t code_point);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart).
std::string to_valid_utf8(std::string_view bytes);
// UTF-16 (Windows paths and registry values) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
// UTF-8 as UTF-16; every maximal ill-formed subpart becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace klangbro::platform
