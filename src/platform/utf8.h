#pragma once
// UTF-8 text checks shared by paths, settings and the game-folder search.
#include <string>
#include <string_view>

namespace klangbro::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart).
std::string to_valid_utf8(std::string_view bytes);
// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace klangbro::platform
