#pragma once
// Every fact the bridge keeps about each route, in one table: how it is reached, whether it needs a token,
// what body it reads and how its reply is kept.
#include <array>
#include <cstdint>
#include <string_view>

#include "bridge/limits.h"
#include "bridge/router.h"
#include "bridge/server.h"

namespace klangbro {

struct RouteFacts {
  Route route;
  std::string_view method;
  std::string_view path;     // exact segments, "{archive}" and "{index}" named
  bool open;                 // answered without a token
  std::uint64_t body_limit;  // 0: the route reads no body; else the largest body it buffers
  bool json_body;            // the body must be announced as JSON
  bool body_optional;        // a request without a body is whole (then nothing is announced)
  bool no_store;             // the reply carries a secret (a token) or the game's bytes: never cached
  bool throttled;            // judged at the pairing throttle's rate, in the pairing line
};

// clang-format off
inline constexpr std::array<RouteFacts, 9> ROUTE_TABLE{{
    // route                  method  path                             open   body limit             json   optional no-store throttled
    {Route::Status,          "GET",  "/status",                        true,  0,                     false, false,   false,   false},
    {Route::Pair,            "POST", "/pair",                          true,  PAIR_BODY_LIMIT,       true,  false,   true,    true},
    {Route::Containers,      "GET",  "/containers",                    false, 0,                     false, false,   false,   false},
    {Route::ContainerRead,   "GET",  "/containers/{archive}/{index}",  false, 0,                     false, false,   true,    false},
    {Route::ContainerWrite,  "PUT",  "/containers/{archive}/{index}",  false, BRIDGE_BODY_LIMIT,     false, false,   false,   false},
    {Route::Restore,         "POST", "/restore/{archive}",             false, 0,                     false, false,   false,   false},
    {Route::Log,             "GET",  "/log",                           false, 0,                     false, false,   false,   false},
    {Route::Sounds,          "GET",  "/sounds",                        false, 0,                     false, false,   false,   false},
    {Route::PutBack,         "POST", "/sounds/{archive}/put-back",     false, PUT_BACK_BODY_LIMIT,   true,  true,    false,   false},
}};
// clang-format on

constexpr const RouteFacts& facts_of(Route route) {
  for (const RouteFacts& facts : ROUTE_TABLE) {
    if (facts.route == route) return facts;
  }
  return ROUTE_TABLE.front();  // unreachable: every route has its row (checked below)
}

constexpr bool every_route_has_one_row() {
  for (std::size_t i = 0; i < ROUTE_TABLE.size(); ++i) {
    if (static_cast<std::size_t>(ROUTE_TABLE[i].route) != i) return false;
  }
  return true;
}
static_assert(every_route_has_one_row(), "ROUTE_TABLE lists the routes in the order of the Route enumeration");

}  // namespace klangbro
