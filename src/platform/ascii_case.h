#pragma once
// Case folding of the letters A to Z alone, the same in every locale (file names, media types, archive names).
#include <string>
#include <string_view>

namespace klangbro::platform {

template <class Char>
constexpr Char fold_ascii_case(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string fold_ascii_case(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = fold_ascii_case(c);
  return folded;
}

}  // namespace klangbro::platform
