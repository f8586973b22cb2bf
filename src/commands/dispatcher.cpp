/*
 * Looks a command up by name, parses its arguments and either hands its decoded work to defer or
 * lets the command run its own steps. Names and refusals are settled on the calling thread, so a
 * refusal reaches the page before dispatch returns. Accepted work is answered later through the
 * window thread.
 */
#include "commands/dispatcher.h"

#include <algorithm>
#include <array>
#include <utility>

#include "commands/command_call.h"
#include "commands/deferred_task.h"

namespace klangbro {

namespace {

// A command either decodes its call into one piece of work for the pool, or runs its own steps.
struct Command {
  std::string_view name;
  DecodedCall (*decode)(const CommandCall&) = nullptr;
  // Takes precedence when set. A row must fill decode or start, since dispatch calls decode
  // unchecked when start is null.
  void (*start)(CommandCall&) = nullptr;
};

constexpr std::array<Command, 13> COMMANDS{{
    {"status", status_command},
    {"listings", listings_command},
    {"journal", journal_command},
    {"restore", restore_command},
    {"reveal", reveal_command},
    {"set_language", set_language_command},
    {"choose_game_folder", nullptr, choose_game_folder_command},
    {"use_found_folder", use_found_folder_command},
    {"pairing", pairing_command},
    {"new_code", new_code_command},
    {"forget_pairings", forget_pairings_command},
    {"sounds", sounds_command},
    {"put_back", put_back_command},
}};

}  // namespace

// The host is shared so that queued work and open pickers can keep it beyond the dispatcher's
// life.
CommandDispatcher::CommandDispatcher(CommandHost host) : host_(std::make_shared<const CommandHost>(std::move(host))) {}

bool CommandDispatcher::dispatch(const SharedState& state, std::string_view name, std::string_view args_json,
                                 AnswerCommand answer) const {
  const auto command = std::ranges::find(COMMANDS, name, &Command::name);
  // The name is checked before the arguments are parsed, so an unknown name returns false even
  // with malformed JSON.
  if (command == COMMANDS.end()) return false;
  auto args = CommandArguments::parse(name, args_json);
  if (!args) {
    answer(CommandOutcome::refusal(std::move(args.error())));
    return true;
  }
  // This call lives only until dispatch returns; a command with later steps must copy or move out
  // what they need.
  CommandCall call{state, std::move(*args), std::move(answer), host_};
  if (command->start != nullptr) {
    command->start(call);
    return true;
  }
  // Decoding comes before the answer is moved away, because a refusal still has to use it.
  DecodedCall work = command->decode(call);
  if (!work) {
    call.answer(CommandOutcome::refusal(std::move(work.error())));
    return true;
  }
  defer(host_, std::move(*work), std::move(call.answer));
  return true;
}

}  // namespace klangbro
