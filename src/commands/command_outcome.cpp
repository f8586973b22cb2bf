#include "commands/command_outcome.h"

namespace klangbro {

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

CommandOutcome CommandOutcome::answer(const nlohmann::ordered_json& value) { return {Kind::Answer, json_text(value)}; }

CommandOutcome CommandOutcome::failure(const CoreError& error) { return {Kind::Failure, json_text(error.to_json())}; }

CommandOutcome CommandOutcome::refusal(std::string text) { return {Kind::Refusal, std::move(text)}; }

}  // namespace klangbro
