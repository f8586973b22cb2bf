#pragma once
// How a window command ends: an answer, a failure object, or a plain-text refusal of its arguments.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/base/errors.h"

namespace klangbro {

struct CommandOutcome {
  enum class Kind {
    Answer,   // text is the JSON answer
    Failure,  // text is the JSON of a CoreError
    Refusal,  // text is plain text: the command did not run
  };
  Kind kind = Kind::Answer;
  std::string text;

  static CommandOutcome answer(const nlohmann::ordered_json& value);
  static CommandOutcome failure(const CoreError& error);
  static CommandOutcome refusal(std::string text);
  static CommandOutcome null_answer();
  bool operator==(const CommandOutcome&) const = default;
};

// Receives the outcome on the window thread, once.
using AnswerCommand = std::function<void(CommandOutcome)>;

// Compact JSON text as the page receives it: UTF-8 as it is, never escaped to ASCII.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace klangbro
