#pragma once
// Full Unicode lower-casing of UTF-8 text (white-space trimming is platform::trim_unicode_space).
//
// Lower-casing covers every one-to-one mapping of Unicode 14 plus the one unconditional one-to-many mapping
// (U+0130 to "i" with a combining dot above). Rules that depend on context or language are not applied:
// a capital sigma always becomes U+03C3 (never the final form), and Turkish or Lithuanian rules are not used.
// Bytes that are not valid UTF-8 are kept as they are.
#include <string>
#include <string_view>

namespace klangbro {

char32_t lower_code_point(char32_t code_point);  // the one-to-one mappings only
std::string lower_case_utf8(std::string_view text);

}  // namespace klangbro
