#include "bridge/put_back_body.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "bridge/refusals.h"

namespace klangbro {
namespace {

bool only_blanks(std::string_view body) {
  return std::ranges::all_of(body, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view without_exception_tag(std::string_view what) {
  if (what.starts_with('[')) {
    const auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return what;
}

}  // namespace

std::expected<std::optional<StreamIds>, Reply> read_put_back_body(std::string_view body) {
  if (only_blanks(body)) return std::optional<StreamIds>();
  int id_keys = 0;
  // The parser keeps the last of two equal keys; counting them lets a doubled "streamIds" be refused.
  const auto count_id_keys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed == "streamIds") ++id_keys;
    return true;
  };
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(body, count_id_keys);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(json_syntax_error(without_exception_tag(error.what())));
  }
  if (!json.is_object()) return std::unexpected(json_shape_error("expected an object with a list \"streamIds\""));
  if (id_keys > 1) return std::unexpected(json_shape_error("duplicate field \"streamIds\""));
  const auto ids = json.find("streamIds");
  if (ids == json.end() || ids->is_null()) return std::optional<StreamIds>();
  if (!ids->is_array()) return std::unexpected(json_shape_error("field \"streamIds\" is not a list"));
  StreamIds identity;
  for (const auto& id : *ids) {
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > UINT32_MAX) {
      return std::unexpected(json_shape_error("field \"streamIds\" holds something other than stream ids"));
    }
    identity.push_back(id.get<std::uint32_t>());
  }
  return std::optional<StreamIds>(std::move(identity));
}

}  // namespace klangbro
