/*
 * Decodes, checks and repairs UTF-8, converts it to and from UTF-16, and trims white space at both
 * ends of a text. The loops that walk UTF-8 go through decode_utf8_at and move on by the length it
 * reports; that length is at least 1 even for ill-formed bytes, so they come to an end.
 * append_utf8 is the opposite step and builds the output of utf8_from_utf16. No state is kept
 * between calls.
 */
#include "platform/utf8.h"

#include <cstddef>

namespace klangbro::platform {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

using Decoded = Utf8Decoded;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The second byte's allowed range narrows for E0, ED, F0 and F4 so that overlong forms,
// surrogates and values above U+10FFFF are refused at the earliest byte (as Unicode recommends).
bool second_byte_fits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

}  // namespace

// Takes the payload bits of the lead byte, then shifts in six bits from each continuation byte. E2
// 82 AC starts as 2, becomes 0x82, then 0x20AC, with length 3.
Utf8Decoded decode_utf8_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
  } else {
    // A stray continuation byte, C0 and C1 (which could only begin overlong forms) and F5 to FF
    // (above U+10FFFF) are each refused as a single byte.
    return {0, 1, false};
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (at + i >= bytes.size()) return {0, i, false};
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    const bool fits = i == 1 ? second_byte_fits(lead, byte) : is_continuation(byte);
    // The byte that does not fit is left out of the length, so the caller decodes it again as a
    // possible lead. E2 82 41 fails with length 2, and the 41 survives as "A".
    if (!fits) return {0, i, false};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, needed + 1, true};
}

// Does not check its argument: the caller must keep out surrogates and values above 0x10FFFF, as
// utf8_from_utf16 does.
void append_utf8(std::string& out, char32_t c) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The start of the last code point: back over at most three continuation bytes.
std::size_t last_code_point_start(std::string_view text) {
  // The text must not be empty, or the subtraction would wrap around.
  std::size_t start = text.size() - 1;
  for (int steps = 0; steps < 3 && start > 0 && is_continuation(static_cast<unsigned char>(text[start])); ++steps)
    --start;
  return start;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = decode_utf8_at(bytes, at);
    if (!decoded.valid) return false;
    at += decoded.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = decode_utf8_at(bytes, at);
    if (decoded.valid)
      text.append(bytes.substr(at, decoded.length));
    else
      text.append(REPLACEMENT_CHARACTER);
    at += decoded.length;
  }
  return text;
}

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const Decoded first = decode_utf8_at(text, 0);
    if (!first.valid || !is_white_space(first.code_point)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    const std::size_t start = last_code_point_start(text);
    const Decoded last = decode_utf8_at(text, start);
    // The length check catches stray continuation bytes at the end: for 20 80 the start is 0, but
    // the space takes only one of the two bytes, so trimming stops there.
    if (!last.valid || start + last.length != text.size() || !is_white_space(last.code_point)) break;
    text.remove_suffix(last.length);
  }
  return text;
}

namespace {

constexpr char32_t REPLACEMENT_CODE_POINT = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
      // Each surrogate carries ten bits of the value less 0x10000: D83D DE00 gives 0x10000 +
      // 0xF400 + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00));
      ++at;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(out, REPLACEMENT_CODE_POINT);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode_utf8_at(text, at);
    const char32_t c = decoded.valid ? decoded.code_point : REPLACEMENT_CODE_POINT;
    if (c >= 0x10000) {
      // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper part 0x3D gives D83D and
      // whose low ten bits 0x200 give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace klangbro::platform
