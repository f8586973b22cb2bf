#include "bridge/json_body.h"

#include <nlohmann/json.hpp>

#include "bridge/refusals.h"

namespace klangbro {
namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the site needs only the sentence.
std::string_view without_exception_tag(std::string_view what) {
  if (what.starts_with('[')) {
    const auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return what;
}

}  // namespace

std::expected<JsonBody, Reply> parse_json_body(std::string_view body, std::string_view key) {
  JsonBody parsed;
  const auto count_keys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && value.is_string() &&
        value.get_ref<const std::string&>() == key)
      ++parsed.key_count;
    return true;
  };
  try {
    parsed.json = nlohmann::json::parse(body, count_keys);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(json_syntax_error(without_exception_tag(error.what())));
  }
  return parsed;
}

}  // namespace klangbro
