/*
 * Builds each kind of outcome, with answers and failures serialized through json_text and refusals
 * kept as plain text.
 */
#include "commands/command_outcome.h"

#include <nlohmann/json.hpp>
#include "core/base/error_json.h"

namespace klangbro {

std::string json_text(const nlohmann::ordered_json& value) {
  // Invalid UTF-8 is replaced with U+FFFD; the default handler would throw on it.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

CommandOutcome CommandOutcome::answer(const nlohmann::ordered_json& value) { return {Kind::Answer, json_text(value)}; }

// The text is the JSON word null, not an empty string.
CommandOutcome CommandOutcome::null_answer() { return answer(nullptr); }

CommandOutcome CommandOutcome::failure(const CoreError& error) {
  return {Kind::Failure, json_text(error_to_json(error))};
}

CommandOutcome CommandOutcome::refusal(std::string text) { return {Kind::Refusal, std::move(text)}; }

}  // namespace klangbro
