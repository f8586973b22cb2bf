/*
 * Locks the data folders one by one and turns the first failure into a StartRefusal; a lock held
 * elsewhere also leads to a request to raise that program's window.
 */
#include "shell/one_program.h"

#include <optional>
#include <utility>

#include "platform/files.h"

namespace klangbro::shell {

namespace {

StartRefusal already_running(const std::filesystem::path& folder, std::string_view activation_token) {
  const std::string start = "the program already runs for the data folder " + platform::path_text(folder);
  const auto raised = platform::ask_lock_holder_to_raise(folder, activation_token);
  // A failed raise still refuses the start, but handed_over stays false.
  if (!raised) return {start + "; its window could not be brought to the front: " + raised.error().message(), false};
  return {start + ": its window was brought to the front", true};
}

}  // namespace

void ProgramLocks::listen_for_raise(const platform::RaiseRequested& on_raise) {
  for (platform::InstanceLock& lock : locks_) (void)lock.listen_for_raise(on_raise);
}

std::expected<ProgramLocks, StartRefusal> take_program_locks(std::span<const std::filesystem::path> folders,
                                                             std::string_view activation_token) {
  // Leaving early destroys this vector, so if the second folder is refused, the first one's lock
  // is released.
  std::vector<platform::InstanceLock> locks;
  for (const std::filesystem::path& folder : folders) {
    auto taken = platform::InstanceLock::take(folder);
    if (!taken) {
      return std::unexpected(StartRefusal{"the program could not start: the data folder " +
                                          platform::path_text(folder) +
                                          " cannot be locked: " + taken.error().message()});
    }
    // Two layers: an error means locking failed, while an empty value means another program holds
    // the lock.
    if (!*taken) return std::unexpected(already_running(folder, activation_token));
    locks.push_back(std::move(**taken));
  }
  return ProgramLocks(std::move(locks));
}

}  // namespace klangbro::shell
