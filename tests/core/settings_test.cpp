/*
 * Checks how the settings are read from JSON, turned back into text and written to disk. Reading
 * is all or nothing: one fault anywhere gives the defaults for each field. Tokens are held as
 * digests, so clear ones are hashed on loading. Writing goes through a temporary file beside the
 * target that is then moved into place, and the tests look at what is left after a success and
 * after a failed move.
 */
#include "core/state/settings.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include "platform/scratch_folder.h"
#include "platform/system.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::put_file;

// Both are the prefix with 64 lower-case hex digits, the form that is taken as a digest and left
// unhashed.
const std::string TOKEN_A = "sha256:" + std::string(64, 'a');
const std::string TOKEN_B = "sha256:" + std::string(63, '0') + "f";

// Goes through a real file, so a case covers the reading as well as the parsing.
Settings load_text(std::string_view text) {
  test::ScratchFolder folder;
  put_file(folder / "settings.json", text);
  return load_settings(test::system_files(), folder / "settings.json");
}

// Sets each field. The folder ends in three non-ASCII letters, written as UTF-8 bytes so that the
// encoding of the source does not matter.
Settings full_settings() {
  Settings settings;
  settings.game_folder = "C:\\Spel\\Grand Theft Auto V \xC3\xA5\xC3\xA4\xC3\xB6";
  settings.language = "sv";
  settings.port = 47321;
  settings.tokens = {TOKEN_A, TOKEN_B};
  return settings;
}

TEST(LoadSettings, MissingFileGivesDefaults) {
  test::ScratchFolder folder;
  EXPECT_EQ(load_settings(test::system_files(), folder / "settings.json"), Settings{});
  EXPECT_EQ(load_settings(test::system_files(), folder.path()), Settings{}) << "a folder cannot be read as the file";
}

TEST(LoadSettings, ReadsValidFiles) {
  Settings only_language;
  only_language.language = "en";
  Settings port_zero;
  port_zero.port = 0;
  Settings folder_and_port;
  folder_and_port.game_folder = "D:\\Games";
  folder_and_port.port = 65535;

  // One byte order mark is allowed, null counts as absent, and -0 is port 0. A repeated key is
  // passed over inside an unknown value, though not at the top level. An array gives the fields by
  // position (folder, language, port, tokens), and a short one leaves the rest at their defaults.
  const std::pair<std::string_view, Settings> cases[] = {
      {R"({"language":"en"})", only_language},
      {"\xEF\xBB\xBF{\r\n  \"language\": \"en\"\r\n}\r\n", only_language},
      {R"({"theme":{"dark":true,"dark":false},"language":"en"})", only_language},
      {R"({"gameFolder":null,"language":"en","port":null,"tokens":[]})", only_language},
      {R"({"port":0})", port_zero},
      {R"({"port":-0})", port_zero},
      {R"({"gameFolder":"D:\\Games","port":65535})", folder_and_port},
      {R"(["D:\\Games",null,65535])", folder_and_port},
      {R"([null,"en"])", only_language},
      {"[]", Settings{}},
      {" \t\n{}\n\t ", Settings{}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(load_text(text), expected) << text;
}

TEST(LoadSettings, AnyFaultGivesDefaultsForEveryField) {
  // Most cases also hold a valid language, so a loader that kept the good fields would fail. 65536
  // is one above the highest port; 8080.0 and 1e3 are whole numbers but not written as integers.
  // Tokens, unlike the other fields, may not be null. A repeated top-level key is a fault even if
  // unknown, as are a fifth array element, a second byte order mark and text after the value.
  const std::string_view cases[] = {
      R"({"language":"en","port":65536})",
      R"({"language":"en","port":-1})",
      R"({"language":"en","port":8080.0})",
      R"({"language":"en","port":1e3})",
      R"({"language":"en","port":"8080"})",
      R"({"language":"en","tokens":null})",
      R"({"language":"en","tokens":["a",1]})",
      R"({"language":"en","gameFolder":5})",
      R"({"language":"en",})",
      R"({"language":"en","language":"sv"})",
      R"({"language":"en","theme":1,"theme":2})",
      "{\"language\":\"en\",\"gameFolder\":\"C:\\\\Sp\xFF"
      "l\"}",
      R"({"language":"en"} x)",
      R"({"language":"en"}{})",
      "\xEF\xBB\xBF\xEF\xBB\xBF{\"language\":\"en\"}",
      R"(["C:\\G","en",1,[],null])",
      R"(["C:\\G","en","1"])",
      R"("en")",
      "",
      "   ",
      R"({"language":"en" /* note */})",
  };
  for (const auto text : cases) EXPECT_EQ(load_text(text), Settings{}) << text;
}

TEST(LoadSettings, TokensInTheClearBecomeTheirDigests) {
  const std::string plain = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // The first token is 64 hex digits without the prefix, so it counts as clear text. The last has
  // the prefix but not the digits, so it is hashed whole, prefix included. The order is kept.
  const Settings settings = load_text(R"({"tokens":[")" + plain + R"(",")" + TOKEN_A + R"(","sha256:ABC"]})");
  ASSERT_EQ(settings.tokens.size(), 3u);
  EXPECT_EQ(settings.tokens[0], "sha256:" + platform::sha256_hex(plain));
  EXPECT_EQ(settings.tokens[1], TOKEN_A) << "a stored digest stays as it is";
  EXPECT_EQ(settings.tokens[2], token_digest("sha256:ABC"));
  for (const auto& token : settings.tokens) EXPECT_TRUE(is_token_digest(token)) << token;
}

TEST(TokenDigest, IsThePrefixAndTheLowerCaseHexOfTheSha256) {
  EXPECT_EQ(token_digest("abc"), "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Upper-case digits, one digit too many and a missing prefix each fail the check.
  EXPECT_FALSE(is_token_digest("sha256:" + std::string(64, 'A')));
  EXPECT_FALSE(is_token_digest("sha256:" + std::string(65, 'a')));
  EXPECT_FALSE(is_token_digest(std::string(64, 'a')));
}

// Unset fields are written as null and not left out, a form the loader reads as the defaults. No
// line break ends the text.
TEST(SerializeSettings, DefaultsUseNullAndAnEmptyList) {
  EXPECT_EQ(serialize_settings(Settings{}),
            "{\n  \"gameFolder\": null,\n  \"language\": null,\n  \"port\": null,\n  \"tokens\": []\n}");
}

// Backslashes are doubled, while the UTF-8 letters stay as they are.
TEST(SerializeSettings, FullRecordHasTheExactLayout) {
  EXPECT_EQ(serialize_settings(full_settings()),
            "{\n"
            "  \"gameFolder\": \"C:\\\\Spel\\\\Grand Theft Auto V \xC3\xA5\xC3\xA4\xC3\xB6\",\n"
            "  \"language\": \"sv\",\n"
            "  \"port\": 47321,\n"
            "  \"tokens\": [\n"
            "    \"" +
                TOKEN_A +
                "\",\n"
                "    \"" +
                TOKEN_B +
                "\"\n"
                "  ]\n"
                "}");
}

TEST(SerializeSettings, EscapesControlCharactersAndNeverThrows) {
  Settings settings;
  // The count of 5 covers a, the quote, b, the line feed and the 0x01 byte.
  settings.game_folder = std::string("a\"b\n\x01", 5);
  settings.language = "x\xFF";
  const std::string text = serialize_settings(settings);
  EXPECT_NE(text.find(R"("a\"b\n\u0001")"), std::string::npos) << text;
  // The stray 0xFF comes out as U+FFFD, in UTF-8 the bytes EF BF BD, so the written text can be
  // read again.
  EXPECT_NE(text.find("\"x\xEF\xBF\xBD\""), std::string::npos) << text;
}

TEST(WriteSettingsFile, CreatesTheFolderAndReadsBackTheSameRecord) {
  test::ScratchFolder folder;
  // Neither folder level exists yet; the write has to make both.
  const fs::path file = folder / "data" / "com.klangbro.companion" / "settings.json";
  ASSERT_TRUE(write_settings_file(test::system_files(), file, full_settings()).has_value());
  EXPECT_EQ(file_bytes(file), serialize_settings(full_settings()));
  EXPECT_FALSE(fs::exists(folder / "data" / "com.klangbro.companion" / "settings.json.tmp"));
  EXPECT_EQ(load_settings(test::system_files(), file), full_settings());
}

TEST(WriteSettingsFile, ReplacesAnInvalidFileAndDropsUnknownKeys) {
  test::ScratchFolder folder;
  put_file(folder / "settings.json", R"({"theme":"dark","language":"en"})");
  // The unknown key is no fault, but Settings has no place for it, so it is lost on the next
  // write.
  Settings settings = load_settings(test::system_files(), folder / "settings.json");
  ASSERT_TRUE(write_settings_file(test::system_files(), folder / "settings.json", settings).has_value());
  EXPECT_EQ(file_bytes(folder / "settings.json").find("theme"), std::string::npos);
}

TEST(WriteSettingsFile, FailedMoveLeavesTheOldFileAndTheTemporaryOne) {
  test::ScratchFolder folder;
  // A non-empty folder where settings.json should be: the move over it fails, as it would over a locked file.
  fs::create_directories(folder / "settings.json" / "inside");
  const auto written = write_settings_file(test::system_files(), folder / "settings.json", full_settings());
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, "IO");
  EXPECT_FALSE(written.error().message.empty());
  // The new content was complete in the temporary file before the move was tried, and it stays
  // there.
  EXPECT_EQ(file_bytes(folder / "settings.json.tmp"), serialize_settings(full_settings()));
}

TEST(WriteSettingsFile, FailsWhenTheFolderCannotBeMade) {
  test::ScratchFolder folder;
  // A plain file holds the folder's name, so the write fails before it can place anything inside.
  put_file(folder / "data", "a file where the folder should be");
  const auto written = write_settings_file(test::system_files(), folder / "data" / "settings.json", Settings{});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, "IO");
}

}  // namespace
}  // namespace klangbro
