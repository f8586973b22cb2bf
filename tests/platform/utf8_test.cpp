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
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC3", false, "\xEF\xBF\xBD"},                           // cut short at the end
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82" "x", false, "\xEF\xBF\xBD" "x"},              // one mark for the broken part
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
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // a zero-width space is not white space
      {"x\xFF ", "x\xFF"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_unicode_space(text), trimmed) << text;
}

TEST(PathText, ReplacesInvalidBytes) {
  EXPECT_EQ(path_text("/home/spelare/Sp\xC3\xA9l"), "/home/spelare/Sp\xC3\xA9l");
  EXPECT_EQ(path_text("/tmp/bad\xFEname"), "/tmp/bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace klangbro::platform
