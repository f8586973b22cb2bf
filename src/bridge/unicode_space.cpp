/*
 * Trims by repeatedly matching each end of the text against a table of encoded spaces, first at
 * the front and then at the back. The result is a view into the caller's text, so nothing is
 * copied and that text must outlive it.
 */
#include "bridge/unicode_space.h"

#include <array>

namespace klangbro {
namespace {

// Every White_Space code point, UTF-8 encoded.
constexpr std::array<std::string_view, 25> WHITE_SPACE{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Zero stops the trimming loop. No table entry is empty, so a match shortens the text and the loop
// ends.
std::size_t leading_space_length(std::string_view text) {
  for (std::string_view space : WHITE_SPACE) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view text) {
  for (std::string_view space : WHITE_SPACE) {
    // Whole encodings are compared, so the A0 that ends "à" (C3 A0) is not mistaken for the
    // no-break space (C2 A0).
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

}  // namespace klangbro
