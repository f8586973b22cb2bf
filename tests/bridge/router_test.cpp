/*
 * Checks the pure functions that turn a method and a target into a route, without a server. The
 * path is matched first and the method second, so a known path with another method is told apart
 * from an unknown path. Named segments are percent-decoded and checked as UTF-8, and an index is
 * parsed as a separate step.
 */
#include "bridge/router.h"

#include <gtest/gtest.h>

namespace klangbro {
namespace {

using Kind = RouteMatch::Kind;

// One row of the table below. The route counts only when the kind is Found, and open only when the
// path is known; elsewhere Route::Status and false merely fill the field.
struct RouteCase {
  const char* method;
  const char* target;
  Kind kind;
  Route route;
  bool open;
};

TEST(Router, MatchesExactPathsThenMethods) {
  const RouteCase cases[] = {
      {"GET", "/status", Kind::Found, Route::Status, true},
      {"GET", "/status?x=1", Kind::Found, Route::Status, true},
      {"POST", "/status", Kind::WrongMethod, Route::Status, true},
      {"POST", "/pair", Kind::Found, Route::Pair, true},
      {"GET", "/pair", Kind::WrongMethod, Route::Status, true},
      {"GET", "/containers", Kind::Found, Route::Containers, false},
      {"DELETE", "/containers", Kind::WrongMethod, Route::Status, false},
      {"GET", "/containers/resident/0", Kind::Found, Route::ContainerRead, false},
      {"PUT", "/containers/resident/0", Kind::Found, Route::ContainerWrite, false},
      {"POST", "/containers/resident/0", Kind::WrongMethod, Route::Status, false},
      {"POST", "/restore/resident", Kind::Found, Route::Restore, false},
      {"GET", "/log", Kind::Found, Route::Log, false},
      {"get", "/log", Kind::WrongMethod, Route::Status, false},
      {"GET", "/sounds", Kind::Found, Route::Sounds, false},
      {"POST", "/sounds/resident/put-back", Kind::Found, Route::PutBack, false},
      {"GET", "/sounds/resident/put-back", Kind::WrongMethod, Route::Status, false},
      {"POST", "/sounds/resident", Kind::NoPath, Route::Status, false},
      {"GET", "/status/", Kind::NoPath, Route::Status, false},
      {"GET", "/Status", Kind::NoPath, Route::Status, false},
      {"GET", "/containers/resident", Kind::NoPath, Route::Status, false},
      {"GET", "/containers//0", Kind::NoPath, Route::Status, false},
      {"POST", "/restore/", Kind::NoPath, Route::Status, false},
      {"GET", "", Kind::NoPath, Route::Status, false},
      {"GET", "*", Kind::NoPath, Route::Status, false},
  };
  for (const auto& c : cases) {
    const RouteMatch match = match_route(c.method, c.target);
    EXPECT_EQ(match.kind, c.kind) << c.method << " " << c.target;
    if (c.kind == Kind::Found) {
      EXPECT_EQ(match.route, c.route) << c.target;
    }
    // A wrong method still reports whether its path is open, since the server needs that to choose
    // between 401 and 405.
    if (c.kind != Kind::NoPath) {
      EXPECT_EQ(match.open, c.open) << c.target;
    }
  }
}

TEST(Router, ListsTheMethodsAPathHas) {
  EXPECT_EQ(match_route("DELETE", "/containers/resident/1").allowed_methods, "GET, PUT");
  EXPECT_EQ(match_route("GET", "/pair").allowed_methods, "POST");
}

TEST(Router, PercentDecodesNamedSegments) {
  // %2E is a dot and %31%32 are the digits 1 and 2, so escaped and plain spellings give the same
  // segments.
  const RouteMatch match = match_route("GET", "/containers/resident%2Erpf/%31%32");
  EXPECT_EQ(match.archive, "resident.rpf");
  EXPECT_EQ(match.index, "12");
  EXPECT_TRUE(match.segments_valid);
  // The router decodes spaces but does not trim them.
  EXPECT_EQ(match_route("POST", "/restore/%20%20foo%20").archive, "  foo ");
  EXPECT_EQ(percent_decode("100%"), "100%");
  // An escape without two hex digits is kept as it was written instead of being dropped or
  // refused.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("a%2fb"), "a/b");
}

TEST(Router, FlagsSegmentsThatAreNotUtf8) {
  // FF can never occur in UTF-8, and C3 on the next line starts a two-byte character whose second
  // byte is absent. The path still matches; only the flag tells.
  EXPECT_FALSE(match_route("POST", "/restore/%FF").segments_valid);
  EXPECT_FALSE(match_route("POST", "/restore/%C3").segments_valid);
  EXPECT_FALSE(match_route("POST", "/restore/%ED%A0%80").segments_valid);  // a surrogate
  EXPECT_TRUE(match_route("POST", "/restore/%C3%A5").segments_valid);
}

TEST(Router, ParsesIndexesAsUnsigned64BitDecimals) {
  EXPECT_EQ(parse_index("0"), 0u);
  EXPECT_EQ(parse_index("007"), 7u);
  // This is the largest 64-bit value, 2^64 - 1; the last entry in the list below is one more and
  // must fail rather than wrap to 0.
  EXPECT_EQ(parse_index("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"", "abc", "-1", "+1", " 1", "1 ", "1.0", "0x10", "18446744073709551616"}) {
    EXPECT_FALSE(parse_index(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace klangbro
