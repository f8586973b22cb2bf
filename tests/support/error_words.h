#pragma once
// Lets tests compare a failure code with the word the page and the site receive, and print it when they differ.
// Only tests may compare codes with words: the program itself names codes by the enumeration.
#include <ostream>
#include <string_view>

#include "core/base/errors.h"

namespace klangbro {

inline bool operator==(ErrorCode code, std::string_view word) { return code_word(code) == word; }

inline std::ostream& operator<<(std::ostream& out, ErrorCode code) { return out << code_word(code); }

inline void PrintTo(ErrorCode code, std::ostream* out) { *out << code_word(code); }

}  // namespace klangbro
