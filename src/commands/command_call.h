#pragma once
// One call of a window command, and the commands themselves. The window thread only decodes a call's
// arguments and delivers its answer: every command's work runs on the pool for blocking work, so that a slow
// disk (or a lock held while a file is written) never holds up the window.
#include <expected>
#include <functional>
#include <memory>
#include <string>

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

// The work of a call whose arguments were accepted, to run on the pool; or the plain-text refusal of them.
using PoolWork = std::function<CommandOutcome()>;
using DecodedCall = std::expected<PoolWork, std::string>;

// Decoded on the window thread, run on the pool, answered on the window thread.
DecodedCall status_command(const CommandCall& call);
DecodedCall listings_command(const CommandCall& call);
DecodedCall journal_command(const CommandCall& call);
DecodedCall restore_command(const CommandCall& call);
DecodedCall reveal_command(const CommandCall& call);
DecodedCall set_language_command(const CommandCall& call);
DecodedCall use_found_folder_command(const CommandCall& call);
DecodedCall pairing_command(const CommandCall& call);
DecodedCall new_code_command(const CommandCall& call);
DecodedCall forget_pairings_command(const CommandCall& call);
DecodedCall sounds_command(const CommandCall& call);
DecodedCall put_back_command(const CommandCall& call);

// The folder search runs on the pool, the picker on the window thread, storing the folder on the pool again.
void choose_game_folder_command(CommandCall& call);

}  // namespace klangbro
