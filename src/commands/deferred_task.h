#pragma once
// Deferred commands: file work on the blocking pool, the answer back on the window thread.
#include <functional>
#include <memory>

#include "commands/command_host.h"
#include "commands/command_outcome.h"

namespace klangbro {

// Answers a deferred command once, on the window thread. Dropped without an answer (the pool never ran the
// work), it answers with an "IO" failure, so that the page is never left waiting.
class WindowAnswer {
 public:
  WindowAnswer(std::shared_ptr<const CommandHost> host, AnswerCommand answer);
  ~WindowAnswer();
  WindowAnswer(const WindowAnswer&) = delete;
  WindowAnswer& operator=(const WindowAnswer&) = delete;

  void finish(CommandOutcome outcome);
  // Hands the answer to a next step that runs on the window thread.
  void continue_on_window(std::function<void(AnswerCommand)> next);

 private:
  std::shared_ptr<const CommandHost> host_;
  AnswerCommand answer_;
  bool done_ = false;
};

// Runs work, turning anything it throws into an "IO" failure with the task failure's description.
CommandOutcome run_guarded(const std::function<CommandOutcome()>& work);

// Runs work on the blocking pool and answers with its outcome on the window thread.
void defer(const std::shared_ptr<const CommandHost>& host, std::function<CommandOutcome()> work, AnswerCommand answer);

}  // namespace klangbro
