#include "bridge/pair_body.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "bridge/json_body.h"
#include "bridge/refusals.h"
#include "platform/ascii_case.h"

namespace klangbro {
namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool names_json(std::optional<std::string_view> content_type) {
  if (!content_type) return false;
  const std::string media = platform::fold_ascii_case(trim_blanks(content_type->substr(0, content_type->find(';'))));
  const auto slash = media.find('/');
  if (slash == std::string::npos || media.substr(0, slash) != "application") return false;
  const std::string_view subtype = std::string_view(media).substr(slash + 1);
  return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

std::expected<std::string, Reply> read_pair_body(std::string_view body) {
  auto parsed = parse_json_body(body, "code");
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const nlohmann::json& json = parsed->json;
  if (!json.is_object()) return std::unexpected(json_shape_error("expected an object with a string \"code\""));
  if (parsed->key_count > 1) return std::unexpected(json_shape_error("duplicate field \"code\""));
  const auto code = json.find("code");
  if (code == json.end()) return std::unexpected(json_shape_error("missing field \"code\""));
  if (!code->is_string()) return std::unexpected(json_shape_error("field \"code\" is not a string"));
  return code->get<std::string>();
}

}  // namespace klangbro
