/*
 * Checks how a site trades a short pairing code for a bearer token, and how that token then opens
 * protected routes. Two tests call the code generator and the header parser directly; the others
 * build a BridgeFixture and send it requests or call the pairing functions on its bridge. They
 * share the current code, its count of wrong entries and the stored token digests. A success or a
 * fifth wrong entry replaces the code, so a test must read it again after either.
 */
#include "bridge/pairing.h"

#include <array>
#include <chrono>
#include <future>
#include <cctype>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/error_words.h"

#include "bridge/bridge_fixture.h"
#include "core/state/settings.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::get;
using test::HttpResponse;
using test::request;

// The body is passed as raw text, not as a JSON value, so that callers can also send broken or
// misshapen JSON.
HttpResponse pair_with(BridgeFixture& fixture, const std::string& code_json,
                       const std::string& type = "application/json") {
  return fixture.send(request("POST", "/pair", code_json).header("Content-Type", type));
}

HttpResponse enter_code(BridgeFixture& fixture, const std::string& code) {
  return pair_with(fixture, nlohmann::json{{"code", code}}.dump());
}

// Changes the first character alone, so the entry keeps its length and is sure to differ: a code
// starting with A gets B, one starting with anything else gets A. The code must not be empty.
std::string wrong_code_for(const std::string& code) {
  std::string wrong = code;
  wrong[0] = code[0] == 'A' ? 'B' : 'A';
  return wrong;
}

TEST(PairingCode, DrawsSixCharactersUniformlyFromTheAlphabet) {
  std::map<char, int> seen;
  // 3100 codes of six characters are 18600 draws, which over 31 characters gives 600 each.
  constexpr int CODES = 3100;
  for (int i = 0; i < CODES; ++i) {
    const std::string code = next_pairing_code();
    ASSERT_EQ(code.size(), CODE_LENGTH);
    for (char c : code) {
      // Stopping at a foreign character matters for the size check after the loop: with none in
      // the map, equal sizes mean that each character of the alphabet was drawn at least once.
      ASSERT_NE(CODE_ALPHABET.find(c), std::string_view::npos) << c;
      ++seen[c];
    }
  }
  // 600 expected draws per character; a biased mapping (byte % 31) would push the first characters up by a
  // ninth. The bounds sit about eight standard deviations out.
  EXPECT_EQ(seen.size(), CODE_ALPHABET.size());
  for (const auto& [c, count] : seen) {
    EXPECT_GT(count, 400) << c;
    EXPECT_LT(count, 800) << c;
  }
}

TEST(BearerToken, AcceptsOnlyTheExactBearerForm) {
  // A null token marks a header that must be refused. The scheme is case-sensitive and needs a
  // space after it; more spaces there and blanks at the end are dropped. A tab as separator or a
  // byte outside ASCII is refused.
  const std::pair<const char*, const char*> cases[] = {
      {"Bearer abc", "abc"},    {"Bearer abc  \t", "abc"},      {"Bearer   abc", "abc"}, {"bearer abc", nullptr},
      {"BEARER abc", nullptr},  {"Bearerabc", nullptr},         {"Bearer", nullptr},     {"Basic abc", nullptr},
      {"Bearer\tabc", nullptr}, {"Bearer ab\xc3\xa5", nullptr},
  };
  for (const auto& [value, token] : cases) {
    const auto found = bearer_token(value);
    if (token) {
      EXPECT_EQ(found, std::optional<std::string_view>(token)) << value;
    } else {
      EXPECT_FALSE(found.has_value()) << value;
    }
  }
}

TEST(Pairing, GivesATokenForTheRightCodeAndStoresOnlyItsDigest) {
  BridgeFixture fixture;
  const std::string code = fixture.current_code();
  // The entry has blanks before the code, its first character in lower case, and an ideographic
  // space (the three bytes E3 80 80) and a newline after it. All of that is forgiven.
  const auto reply = enter_code(
      fixture, "  " + std::string(1, static_cast<char>(std::tolower(code[0]))) + code.substr(1) + "\xe3\x80\x80\n");
  ASSERT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(reply.header("content-type"), "application/json");
  const std::string token = nlohmann::json::parse(reply.body)["token"];
  EXPECT_EQ(reply.body, R"({"token":")" + token + R"("})");
  EXPECT_EQ(token.size(), 2 * TOKEN_BYTES);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(fixture.current_code(), code);

  const std::string saved = fixture.read(fixture.data_dir() / "settings.json");
  EXPECT_EQ(saved.find(token), std::string::npos);
  EXPECT_NE(saved.find(token_digest(token)), std::string::npos);
  EXPECT_EQ(fixture.app->settings_copy().tokens, std::vector<std::string>{token_digest(token)});
}

TEST(Pairing, ChecksTheTokenOnProtectedRoutes) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  std::string upper = token;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // Blanks after the token are tolerated, but the scheme and the token are compared with case, and
  // a token short of one character fails. The digest kept in settings.json is not itself accepted
  // as a token.
  const std::pair<std::string, unsigned> cases[] = {
      {"Bearer " + token, 200},
      {"Bearer " + token + "   ", 200},
      {"bearer " + token, 401},
      {"Bearer" + token, 401},
      {"Bearer " + upper, 401},
      {"Bearer " + token.substr(1), 401},
      {"Bearer " + token_digest(token), 401},
  };
  for (const auto& [authorization, status] : cases) {
    EXPECT_EQ(fixture.send(get("/log").header("Authorization", authorization)).status, status) << authorization;
  }
  EXPECT_EQ(fixture.send(get("/log")).status, 401u);
  // Only the first Authorization header counts.
  EXPECT_EQ(
      fixture.send(get("/log").header("Authorization", "Basic x").header("Authorization", "Bearer " + token)).status,
      401u);
}

TEST(Pairing, CountsFiveWrongCodesThenShowsANewOne) {
  BridgeFixture fixture;
  const std::string code = fixture.current_code();
  for (int left : {4, 3, 2, 1}) {
    const auto reply = enter_code(fixture, wrong_code_for(code));
    EXPECT_EQ(reply.status, 403u);
    EXPECT_EQ(reply.body,
              R"({"code":"WRONG_CODE","message":"wrong code","attemptsLeft":)" + std::to_string(left) + "}");
    EXPECT_EQ(fixture.current_code(), code);
  }
  // The fifth entry is the right code with a space in its middle, as in ABC DEF. Blanks are
  // forgiven at the ends but not there, so it counts as wrong and uses up the last attempt.
  const auto fifth = enter_code(fixture, code.substr(0, 3) + " " + code.substr(3));
  EXPECT_EQ(fifth.body,
            R"({"code":"WRONG_CODE","message":"wrong code; a new code is shown in the program","attemptsLeft":0})");
  EXPECT_NE(pairing_info(*fixture.bridge).code, code);
  EXPECT_EQ(enter_code(fixture, code).status, 403u);
}

// The card says why the code changed while that code is the one shown: wrong entries on it do not clear the
// word, a new code asked for does, and so does a pairing (which draws a fresh code too).
TEST(Pairing, TheCardSaysWhenTheCodeWasRenewedAfterWrongEntries) {
  BridgeFixture fixture;
  // Twelve entries, which the bridge's own rate would spread over forty seconds; the rate is not this test's.
  fixture.bridge->pairing_throttle.set_rate(20, std::chrono::milliseconds(100));
  const auto renewed_word = [&] {
    // The field is left out when it does not apply, not written as false, so its presence is what
    // is tested.
    return pairing_info_to_json(pairing_info(*fixture.bridge)).contains("renewedAfterWrongCodes");
  };
  EXPECT_FALSE(renewed_word());
  const auto five_wrong = [&] {
    for (std::uint32_t i = 0; i < WRONG_CODE_LIMIT; ++i) enter_code(fixture, wrong_code_for(fixture.current_code()));
  };
  five_wrong();
  const PairingInfo info = pairing_info(*fixture.bridge);
  EXPECT_TRUE(info.renewed_after_wrong_codes);
  EXPECT_EQ(pairing_info_to_json(info).dump(), R"({"code":")" + info.code + R"(","port":)" +
                                                   std::to_string(fixture.port()) +
                                                   R"(,"pairedSites":0,"renewedAfterWrongCodes":true})");
  enter_code(fixture, wrong_code_for(fixture.current_code()));
  EXPECT_TRUE(renewed_word()) << "a wrong entry on the new code is no new renewal";
  renew_pairing_code(*fixture.bridge);
  EXPECT_FALSE(renewed_word()) << "the player asked for this code";
  five_wrong();
  EXPECT_TRUE(renewed_word());
  fixture.pair();
  EXPECT_FALSE(renewed_word()) << "the code after a pairing was not made for wrong entries";
}

TEST(Pairing, NewCodeResetsTheCountAndKeepsTokens) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  // Three wrong entries leave two attempts. A fourth on the same code would report 1, so the 4
  // below shows that the count began again.
  for (int i = 0; i < 3; ++i) enter_code(fixture, wrong_code_for(fixture.current_code()));
  const std::string renewed = renew_pairing_code(*fixture.bridge);
  EXPECT_EQ(fixture.current_code(), renewed);
  const auto reply = enter_code(fixture, wrong_code_for(renewed));
  EXPECT_EQ(nlohmann::json::parse(reply.body)["attemptsLeft"], 4);
  EXPECT_EQ(fixture.send_with_token(get("/log"), token).status, 200u);
}

TEST(Pairing, TwoRequestsWithOneCodeGetOneToken) {
  BridgeFixture fixture;
  const std::string code = fixture.current_code();
  std::array<std::future<HttpResponse>, 2> racing;
  // The lambda captures by reference, which holds because both results are collected before the
  // fixture and the code go out of scope.
  for (auto& attempt : racing) attempt = std::async(std::launch::async, [&] { return enter_code(fixture, code); });
  std::multiset<unsigned> statuses;
  std::string loser;
  for (auto& attempt : racing) {
    const auto reply = attempt.get();
    statuses.insert(reply.status);
    if (reply.status == 403) loser = reply.body;
  }
  // Either request may win, so the statuses are compared as a multiset. The loser finds the code
  // already replaced, and its entry counts against the new code: five less one leaves 4.
  EXPECT_EQ(statuses, (std::multiset<unsigned>{200, 403}));
  EXPECT_EQ(nlohmann::json::parse(loser)["attemptsLeft"], 4);
  EXPECT_EQ(fixture.app->settings_copy().tokens.size(), 1u);
}

TEST(Pairing, RefusesBodiesOfTheWrongTypeOrShape) {
  BridgeFixture fixture;
  struct BodyCase {
    const char* body;
    const char* type;
    unsigned status;
    const char* starts;
  };
  // A media type other than JSON gives 415, text that does not parse gives 400, and JSON of the
  // wrong shape, a repeated key included, gives 422.
  const BodyCase cases[] = {
      {R"({"code":"ABCDEF"})", "text/plain", 415, "Expected request with `Content-Type: application/json`"},
      {R"({"code":"ABCDEF"})", "application/xml", 415, "Expected request with"},
      {"{", "application/json", 400, "Failed to parse the request body as JSON: "},
      {"", "application/json", 400, "Failed to parse the request body as JSON: "},
      {R"({"code":123})", "application/json", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"(["ABCDEF"])", "application/json", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"({"kod":"ABCDEF"})", "application/json", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"({"code":"A","code":"B"})", "application/json", 422, "Failed to deserialize"},
  };
  for (const auto& c : cases) {
    const auto reply = pair_with(fixture, c.body, c.type);
    EXPECT_EQ(reply.status, c.status) << c.body << " " << c.type;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(reply.body.starts_with(c.starts)) << reply.body;
  }
  EXPECT_EQ(fixture.send(request("POST", "/pair", R"({"code":"x"})")).status, 415u);  // no Content-Type
  // Refusals of the body do not count as wrong entries.
  EXPECT_EQ(nlohmann::json::parse(enter_code(fixture, "WRONG!").body)["attemptsLeft"], 4);
}

TEST(Pairing, AcceptsJsonMediaTypesWithParametersAndSuffixes) {
  BridgeFixture fixture;
  for (const char* type : {"application/json", "Application/JSON; charset=utf-8", "application/vnd.site+json"}) {
    // Each success replaces the code, so it is read inside the loop. The extra site field is
    // ignored.
    const auto reply = pair_with(fixture, nlohmann::json{{"code", fixture.current_code()}, {"site", 1}}.dump(), type);
    EXPECT_EQ(reply.status, 200u) << type;
  }
}

TEST(Pairing, ForgettingRefusesEveryEarlierTokenAndKeepsTheCode) {
  BridgeFixture fixture;
  const std::string first = fixture.pair();
  const std::string second = fixture.pair();
  EXPECT_EQ(pairing_info(*fixture.bridge).paired_sites, 2u);
  const std::string code = fixture.current_code();
  const auto forgotten = forget_pairings(*fixture.bridge);
  ASSERT_TRUE(forgotten.has_value());
  EXPECT_EQ(*forgotten, 2u) << "both sites are shut out";
  // A failed call would turn into 99 here, so an error cannot pass for zero.
  EXPECT_EQ(forget_pairings(*fixture.bridge).value_or(99), 0u) << "none is left to shut out";
  for (const auto& token : {first, second}) EXPECT_EQ(fixture.send_with_token(get("/log"), token).status, 401u);
  const auto status = nlohmann::json::parse(fixture.send_with_token(get("/status"), first).body);
  EXPECT_FALSE(status["paired"]);
  EXPECT_FALSE(status["anyPaired"]);
  const PairingInfo info = pairing_info(*fixture.bridge);
  EXPECT_EQ(info.code, code);
  EXPECT_EQ(info.paired_sites, 0u);
  EXPECT_EQ(pairing_info_to_json(info).dump(),
            R"({"code":")" + code + R"(","port":)" + std::to_string(fixture.port()) + R"(,"pairedSites":0})");
}

TEST(Pairing, ReportsWhenForgottenPairingsCannotBeSaved) {
  BridgeFixture fixture;
  fixture.pair();
  // A file where the data folder should be makes the save fail.
  std::filesystem::remove_all(fixture.data_dir());
  { std::ofstream blocker(fixture.data_dir()); }
  const auto forgotten = forget_pairings(*fixture.bridge);
  ASSERT_FALSE(forgotten.has_value());
  EXPECT_EQ(forgotten.error().code, "IO");
  // The failed save does not bring the pairings back: the running bridge has dropped them even
  // though the caller gets an error.
  EXPECT_EQ(pairing_info(*fixture.bridge).paired_sites, 0u);
}

TEST(Pairing, TokensOutliveARestartAndTheCodeDoesNot) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  // The second state takes its settings from the saved file, so it can know the token only through
  // the digest written at pairing.
  auto restarted = std::make_shared<AppState>("0.1.0", AppPaths{fixture.data_dir(), fixture.root / "local"},
                                              load_settings(test::system_files(), fixture.data_dir() / "settings.json"),
                                              fixture.app->search_sources, fixture.app->file_system);
  BridgeState again(restarted);
  EXPECT_TRUE(has_valid_token(again, "Bearer " + token));
  // The new state draws its own code. With 31 characters in six places there are over 887 million
  // codes, so a chance match can be ignored.
  EXPECT_NE(again.pairing.code, fixture.current_code());
}

}  // namespace
}  // namespace klangbro
