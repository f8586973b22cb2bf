/*
 * Turns failures and warnings into JSON whose members keep the order they are added in, leaving
 * out the optional parts that are absent.
 */
#include "core/base/error_json.h"

#include <variant>

#include <nlohmann/json.hpp>

namespace klangbro {

nlohmann::ordered_json error_to_json(const CoreError& error) {
  nlohmann::ordered_json json;
  json["code"] = code_word(error.code);
  json["message"] = error.message;
  if (error.extra) json["extra"] = *error.extra;
  if (error.max) json["max"] = *error.max;
  if (!error.facts.empty()) {
    nlohmann::ordered_json facts = nlohmann::ordered_json::object();
    for (const Fact& fact : error.facts) {
      // The visit assigns the type the fact holds, so a number stays a JSON number and a text a
      // string. Of two facts with the same key the later value would win.
      std::visit([&](const auto& value) { facts[fact.key] = value; }, fact.value);
    }
    json["facts"] = std::move(facts);
  }
  return json;
}

void add_warnings(nlohmann::ordered_json& reply, const Warnings& warnings) {
  // Returning before reply["warnings"] is touched matters, because that access alone would create
  // the member.
  if (warnings.empty()) return;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Warning& warning : warnings) {
    nlohmann::ordered_json item;
    item["code"] = warning_word(warning.code);
    item["message"] = warning.message;
    list.push_back(std::move(item));
  }
  reply["warnings"] = std::move(list);
}

}  // namespace klangbro
