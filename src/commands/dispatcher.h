#pragma once
// The eleven window commands: decodes a call's arguments, runs the operation now (immediate commands) or
// on the blocking pool (deferred ones), and answers with JSON, a failure object or a plain-text refusal.
#include <memory>
#include <string_view>

#include "commands/command_host.h"
#include "commands/command_outcome.h"
#include "commands/shared_state.h"

namespace klangbro {

class CommandDispatcher {
 public:
  explicit CommandDispatcher(CommandHost host);

  // Called on the window thread. Returns false, without answering, for a name that is not a command.
  bool dispatch(const SharedState& state, std::string_view name, std::string_view args_json,
                AnswerCommand answer) const;

 private:
  std::shared_ptr<const CommandHost> host_;
};

}  // namespace klangbro
