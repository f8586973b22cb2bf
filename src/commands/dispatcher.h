#pragma once
// The thirteen window commands: decodes a call's arguments on the window thread, runs the operation on the
// blocking pool, and answers on the window thread with JSON, a failure object or a plain-text refusal.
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
