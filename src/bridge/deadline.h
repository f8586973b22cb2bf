#pragma once
// The time-outs of one connection on a single timer. Setting a deadline before each read or write only stores
// a time: arming a timer for every operation, and cancelling it when the operation completes, costs the bridge
// timer-queue work, a wake-up and often a system call per read and write, a large share of a short request.
// Instead the timer wakes at the deadline or after `longest_sleep`, whichever is sooner, and looks again.
#include <chrono>

#include "bridge/asio.h"

namespace klangbro {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // longest_sleep must not exceed the shortest time-out ever given to expires_after: a deadline set while the
  // timer sleeps then never lies before its wake-up, so each deadline is kept to the timer's precision.
  Deadline(const asio::any_io_executor& executor, Clock::duration longest_sleep);

  void expires_after(Clock::duration timeout) { deadline_ = Clock::now() + timeout; }
  // While the bridge itself works on a request, nothing is waited for from the client.
  void expires_never() { deadline_ = Clock::time_point::max(); }

  // Completes with true once the deadline has passed, with false after stop. Runs on the same executor (strand)
  // as the code that sets the deadline, and at most one at a time.
  asio::awaitable<bool> watch();
  void stop();

 private:
  asio::steady_timer timer_;
  Clock::duration longest_sleep_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool stopped_ = false;
};

}  // namespace klangbro
