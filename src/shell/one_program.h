#pragma once
// One program at a time: before anything is read or written, the program locks its data folders. A later
// start finds the lock held, asks the running program to bring its window to the front and ends.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace klangbro::shell {

// The locks on the program's data folders, held until destroyed (or until the process ends, however it ends).
class ProgramLocks {
 public:
  explicit ProgramLocks(std::vector<platform::InstanceLock> locks) : locks_(std::move(locks)) {}
  // A later start's request arrives on a thread of the lock's own. Best effort: without it the later start
  // is still refused, only the window is not raised.
  void listen_for_raise(const platform::RaiseRequested& on_raise);

 private:
  std::vector<platform::InstanceLock> locks_;
};

// Why the program does not start, as a line for standard error. handed_over: another program runs and has
// brought its window to the front, so what the user asked for is done.
struct StartRefusal {
  std::string message;
  bool handed_over = false;
};

// Locks every folder, in order. When another program holds one of them, asks it to bring its window to the
// front (handing on activation_token) and refuses; nothing has been written then. A folder that cannot be
// locked is refused too: two programs writing one folder could lose records.
std::expected<ProgramLocks, StartRefusal> take_program_locks(std::span<const std::filesystem::path> folders,
                                                             std::string_view activation_token);

}  // namespace klangbro::shell
