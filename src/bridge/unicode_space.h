#pragma once
// Trimming white space as Unicode defines it from UTF-8 text.
#include <string_view>

namespace klangbro {

// Removes leading and trailing Unicode White_Space characters (ASCII blanks, NEL, NBSP, the U+2000 spaces,
// line and paragraph separators, ideographic space...). Other bytes, valid UTF-8 or not, are kept.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace klangbro
