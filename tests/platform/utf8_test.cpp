#include "platform/utf8.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace klangbro::platform {
namespace {

struct Utf8Case {
  std::string_view bytes;
  bool valid;
  std::string_view repaired;
};

TEST(Utf8, ChecksAndRepairsSequences) {
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain ascii", true, "plain ascii"},
      {"f\xC3\xB6r \xE2\x82\xAC \xF0\x9F\x8E\xB5", true, "f\xC3\xB6r \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", false, "\xEF\xBF\xBD"},                                                  // cut short at the end
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82"
       "x",
       false,
       "\xEF\xBF\xBD"
       "x"},  // one mark for the broken part
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired) << c.bytes;
  }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  foo ", "foo"},
      {"\t\r\nC:\\Games\r\n", "C:\\Games"},
      {"\xC2\xA0\xE3\x80\x80name\xE2\x80\xAF", "name"},  // no-break, ideographic and narrow spaces
      {"a b", "a b"},
      {"   ", ""},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // a zero-width space is not white space
      {"x\xFF ", "x\xFF"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_unicode_space(text), trimmed) << text;
}

struct Utf16Case {
  std::u16string_view utf16;
  std::string_view utf8;
};

TEST(Utf16, ConvertsBothWaysAndReplacesUnpairedSurrogates) {
  const Utf16Case round_trips[] = {
      {u"", ""},
      {u"C:\\Spel", "C:\\Spel"},
      {u"f\u00F6r \u20AC \U0001F3B5", "f\xC3\xB6r \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
  };
  for (const auto& [utf16, utf8] : round_trips) {
    EXPECT_EQ(utf8_from_utf16(utf16), utf8);
    EXPECT_EQ(utf16_from_utf8(utf8), utf16);
  }
  const char16_t lone_high[] = {u'a', 0xD83C, u'b', 0};
  const char16_t lone_low_at_end[] = {u'a', 0xDFB5, 0};
  EXPECT_EQ(utf8_from_utf16(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_from_utf16(lone_low_at_end), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf16_from_utf8("a\xFF"
                            "b\xE2\x82"),
            u"a\uFFFDb\uFFFD");
}

TEST(PathText, RoundTripsUnicodeText) {
  for (std::string_view text : {"Sp\xC3\xA9l", "Grand Theft Auto V \xE2\x9C\x93 \xF0\x9F\x8E\xB5", "plain"}) {
    EXPECT_EQ(path_text(path_from_text(text)), text);
  }
  EXPECT_EQ(path_text(path_from_text("bad\xFEname")), "bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace klangbro::platform
