#include "core/base/error_json.h"

#include <nlohmann/json.hpp>

namespace klangbro {

nlohmann::ordered_json error_to_json(const CoreError& error) {
  nlohmann::ordered_json json;
  json["code"] = code_word(error.code);
  json["message"] = error.message;
  if (error.extra) json["extra"] = *error.extra;
  if (error.max) json["max"] = *error.max;
  return json;
}

}  // namespace klangbro
