#pragma once
// One call of a window command, and the commands themselves.
#include <memory>

#include "commands/arguments.h"
#include "commands/command_host.h"
#include "commands/command_outcome.h"
#include "commands/shared_state.h"

namespace klangbro {

struct CommandCall {
  SharedState state;
  CommandArguments args;
  AnswerCommand answer;
  std::shared_ptr<const CommandHost> host;
};

// Immediate: answered before they return, on the window thread.
void status_command(CommandCall& call);
void journal_command(CommandCall& call);
void reveal_command(CommandCall& call);
void set_language_command(CommandCall& call);
void use_found_folder_command(CommandCall& call);
void pairing_command(CommandCall& call);
void new_code_command(CommandCall& call);
void forget_pairings_command(CommandCall& call);

// Deferred: the file work runs on the blocking pool; answered later on the window thread.
void listings_command(CommandCall& call);
void restore_command(CommandCall& call);
void choose_game_folder_command(CommandCall& call);

}  // namespace klangbro
