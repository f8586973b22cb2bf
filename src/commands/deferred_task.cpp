/*
 * Carries a command's outcome from the pool back to the window thread. defer wraps the answer in a
 * shared WindowAnswer, runs the work under run_guarded and finishes with the outcome. Both
 * finishing and dropping go through continue_on_window, where done_ lets just the first one
 * through.
 */
#include "commands/deferred_task.h"

#include <exception>
#include <string>
#include <utility>

namespace klangbro {

WindowAnswer::WindowAnswer(std::shared_ptr<const CommandHost> host, AnswerCommand answer)
    : host_(std::move(host)), answer_(std::move(answer)) {}

WindowAnswer::~WindowAnswer() {
  // After an earlier finish or continue_on_window this does nothing, because done_ is already set.
  finish(CommandOutcome::failure(errors::io_text("the background task was cancelled before it ended")));
}

void WindowAnswer::finish(CommandOutcome outcome) {
  continue_on_window([outcome = std::move(outcome)](const AnswerCommand& answer) { answer(outcome); });
}

void WindowAnswer::continue_on_window(std::function<void(AnswerCommand)> next) {
  if (std::exchange(done_, true)) return;
  // The posted task owns the answer and does not refer to this object, which may be destroyed
  // before the window thread runs it.
  host_->post_to_window([next = std::move(next), answer = std::move(answer_)] { next(answer); });
}

CommandOutcome run_guarded(const std::function<CommandOutcome()>& work) {
  try {
    return work();
  } catch (const std::exception& failure) {
    return CommandOutcome::failure(errors::io_text(std::string("the background task failed: ") + failure.what()));
  } catch (...) {
    return CommandOutcome::failure(errors::io_text("the background task failed"));
  }
}

void defer(const std::shared_ptr<const CommandHost>& host, std::function<CommandOutcome()> work, AnswerCommand answer) {
  // It is shared because std::function needs a copyable callable and WindowAnswer cannot be
  // copied. The cancellation answer comes when the last copy goes.
  auto window_answer = std::make_shared<WindowAnswer>(host, std::move(answer));
  host->run_blocking([window_answer, work = std::move(work)] { window_answer->finish(run_guarded(work)); });
}

}  // namespace klangbro
