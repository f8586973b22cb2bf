#include "platform/end_request.h"

#include <csignal>

namespace klangbro::platform {

namespace {

volatile std::sig_atomic_t end_requested = 0;

// A second request while the program is still starting (its window's start may hang on a display that does not
// answer) ends it as the system would have without this handler.
extern "C" void remember_end(int signal_number) {
  if (end_requested != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  end_requested = 1;
}

}  // namespace

void remember_end_requests() {
  struct sigaction action {};
  action.sa_handler = remember_end;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool end_was_requested() { return end_requested != 0; }

}  // namespace klangbro::platform
