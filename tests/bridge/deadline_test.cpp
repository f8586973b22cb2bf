// A connection's deadline on one timer: it fires no earlier than the last deadline set, also when that was set
// while the timer slept, and never while deadlines keep moving on or none is set.
#include "bridge/deadline.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace klangbro {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Clock = Deadline::Clock;

constexpr milliseconds LONGEST_SLEEP = 200ms;

// At `at` after the start, the deadline is set `timeout` ahead, or to never.
struct Step {
  milliseconds at;
  std::optional<milliseconds> timeout;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  milliseconds stop_at;  // when the connection would end on its own
  bool fires;
  milliseconds earliest;  // the last deadline set, for a case that fires
};

struct Outcome {
  bool fired = false;
  milliseconds after{};
};

Outcome run(const Case& c) {
  asio::io_context io;
  Deadline deadline(io.get_executor(), LONGEST_SLEEP);
  const auto start = Clock::now();
  std::vector<std::unique_ptr<asio::steady_timer>> timers;
  const auto at = [&](milliseconds when, auto action) {
    timers.push_back(std::make_unique<asio::steady_timer>(io, start + when));
    timers.back()->async_wait([action](const beast::error_code& ec) {
      if (!ec) action();
    });
  };
  for (const Step& step : c.steps) {
    at(step.at, [&deadline, step] {
      if (step.timeout) {
        deadline.expires_after(*step.timeout);
      } else {
        deadline.expires_never();
      }
    });
  }
  at(c.stop_at, [&deadline] { deadline.stop(); });
  Outcome outcome;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        outcome.fired = co_await deadline.watch();
        outcome.after = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        for (auto& timer : timers) timer->cancel();
      },
      asio::detached);
  io.run();
  return outcome;
}

TEST(Deadline, FiresOnlyOnceTheLastDeadlineSetHasPassed) {
  const std::vector<Case> cases{
      {"set before the timer first sleeps", {{0ms, 300ms}}, 3000ms, true, 300ms},
      {"set while the timer sleeps", {{150ms, 250ms}}, 3000ms, true, 400ms},
      {"moved later before it passed", {{0ms, 250ms}, {100ms, 400ms}}, 3000ms, true, 500ms},
      {"moved on by every read and write",
       {{0ms, 250ms}, {150ms, 250ms}, {300ms, 250ms}, {450ms, 250ms}},
       3000ms,
       true,
       700ms},
      {"kept moving on until the connection ends",
       {{0ms, 250ms}, {150ms, 250ms}, {300ms, 250ms}, {450ms, 250ms}, {600ms, 250ms}},
       800ms,
       false,
       {}},
      {"none set", {}, 700ms, false, {}},
      {"lifted while the bridge works", {{0ms, 250ms}, {100ms, std::nullopt}}, 900ms, false, {}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c);
    EXPECT_EQ(outcome.fired, c.fires) << c.name << " after " << outcome.after.count() << " ms";
    if (c.fires) {
      EXPECT_GE(outcome.after, c.earliest) << c.name;
      EXPECT_LT(outcome.after, c.stop_at) << c.name;
    } else {
      EXPECT_GE(outcome.after, c.stop_at) << c.name;
    }
  }
}

}  // namespace
}  // namespace klangbro
