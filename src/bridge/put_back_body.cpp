/*
 * Works in steps that each end in an early return: blanks, the parse, then the shape of the value.
 * An empty optional means that no particular sound was named; failures leave as finished replies
 * that the route can send as they are.
 */
#include "bridge/put_back_body.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "bridge/json_body.h"
#include "bridge/refusals.h"

namespace klangbro {
namespace {

bool only_blanks(std::string_view body) {
  return std::ranges::all_of(body, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

std::expected<std::optional<StreamIds>, Reply> read_put_back_body(std::string_view body) {
  if (only_blanks(body)) return std::optional<StreamIds>();
  auto parsed = parse_json_body(body, "streamIds");
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const nlohmann::json& json = parsed->json;
  if (!json.is_object()) return std::unexpected(json_shape_error("expected an object with a list \"streamIds\""));
  // The JSON object holds one value per name, so a repeated name shows only in the count returned
  // with the parse.
  if (parsed->key_count > 1) return std::unexpected(json_shape_error("duplicate field \"streamIds\""));
  const auto ids = json.find("streamIds");
  // An empty list goes on past this line: [] gives a present but empty identity, unlike null.
  if (ids == json.end() || ids->is_null()) return std::optional<StreamIds>();
  if (!ids->is_array()) return std::unexpected(json_shape_error("field \"streamIds\" is not a list"));
  StreamIds identity;
  for (const auto& id : *ids) {
    // -1 and 1.5 fail the type test and 4294967296 fails the range test, so the narrowing below
    // loses nothing.
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > UINT32_MAX) {
      return std::unexpected(json_shape_error("field \"streamIds\" holds something other than stream ids"));
    }
    identity.push_back(id.get<std::uint32_t>());
  }
  return std::optional<StreamIds>(std::move(identity));
}

}  // namespace klangbro
