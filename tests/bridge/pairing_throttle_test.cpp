/*
 * Drives PairingThrottle in two ways. The first tests hand it made-up clock times and read the
 * wait it returns, where zero means the turn was taken, so hours pass without sleeping. The later
 * tests send real requests to a bridge from BridgeFixture and measure how long the replies take,
 * which leaves room for slow machines in each bound.
 */
#include "bridge/pairing_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/pairing.h"

namespace klangbro {
namespace {

using namespace std::chrono_literals;
using Clock = PairingThrottle::Clock;
using test::BridgeFixture;

TEST(PairingThrottle, LetsFiveEntriesThroughThenOneAnInterval) {
  PairingThrottle throttle;
  const Clock::time_point start{};
  const Clock::time_point t = start + 1000h;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.try_take_turn(t), Clock::duration::zero()) << i;
  // The burst is spent, so the sixth entry at the same instant is told to wait one full interval.
  EXPECT_EQ(throttle.try_take_turn(t), Clock::duration(PAIRING_INTERVAL));
  // Being refused costs nothing: two seconds later the wait is two seconds shorter, not a new
  // interval.
  EXPECT_EQ(throttle.try_take_turn(t + 2s), Clock::duration(PAIRING_INTERVAL - 2s));
  EXPECT_EQ(throttle.try_take_turn(t + PAIRING_INTERVAL), Clock::duration::zero());
  EXPECT_GT(throttle.try_take_turn(t + PAIRING_INTERVAL), Clock::duration::zero());
  // A long pause fills the burst again, and no further.
  const Clock::time_point later = t + 1h;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.try_take_turn(later), Clock::duration::zero()) << i;
  EXPECT_GT(throttle.try_take_turn(later), Clock::duration::zero());
}

TEST(PairingThrottle, MakesGuessingACodeTakeMoreThanTenYearsAndAMistypingUserWaitLittle) {
  PairingThrottle throttle;
  Clock::time_point now = Clock::time_point{} + 1000h;
  // A guesser asking as fast as it can, over one simulated day.
  std::uint64_t judged = 0;
  const Clock::time_point day_end = now + 24h;
  while (now < day_end) {
    const auto wait = throttle.try_take_turn(now);
    // A turn leaves the clock where it is, so the burst is used up first; after that each refusal
    // moves the clock by exactly the wait asked for.
    if (wait == Clock::duration::zero())
      ++judged;
    else
      now += wait;
  }
  const double per_second = static_cast<double>(judged) / (24 * 3600);
  const double codes = std::pow(static_cast<double>(CODE_ALPHABET.size()), CODE_LENGTH);
  const double expected_years = codes / per_second / (365.25 * 24 * 3600);
  EXPECT_GT(expected_years, 10.0) << judged << " entries a day";
  // Five mistakes in a row, then the next entry: it waits at most half a minute.
  PairingThrottle fresh;
  const Clock::time_point user = Clock::time_point{} + 1000h;
  for (int i = 0; i < 5; ++i) fresh.try_take_turn(user);
  EXPECT_LE(fresh.try_take_turn(user), Clock::duration(30s));
}

// The code goes into the JSON text unescaped, so it must hold no quotes or backslashes.
test::HttpResponse enter(BridgeFixture& fixture, const std::string& code) {
  return fixture.send(
      test::request("POST", "/pair", R"({"code":")" + code + R"("})").header("Content-Type", "application/json"));
}

TEST(PairingThrottle, SlowsABurstOfWrongCodesFromSeveralConnectionsAndStillPairs) {
  BridgeFixture fixture;
  fixture.port();
  const auto start = Clock::now();
  // Six wrong codes at once from six connections: five are judged at once, the sixth one interval later.
  std::vector<std::future<std::pair<test::HttpResponse, Clock::duration>>> burst;
  for (int i = 0; i < 6; ++i) {
    // The async policy gives each entry its own thread; deferred tasks would run one after another
    // in get(). The captured references stay valid because every future is collected in this test.
    burst.push_back(std::async(std::launch::async, [&] {
      auto reply = enter(fixture, "ZZZZZZ1");  // never a code: seven characters
      return std::pair{reply, Clock::now() - start};
    }));
  }
  std::vector<Clock::duration> took;
  for (auto& attempt : burst) {
    auto [reply, elapsed] = attempt.get();
    EXPECT_EQ(reply.status, 403u);
    const auto json = nlohmann::json::parse(reply.body);
    EXPECT_EQ(json["code"], "WRONG_CODE");
    EXPECT_TRUE(json.contains("attemptsLeft"));
    took.push_back(elapsed);
  }
  std::ranges::sort(took);
  // Sorted, the last time is the slowest reply, whichever connection it came from.
  EXPECT_GE(took.back(), Clock::duration(PAIRING_INTERVAL) - 200ms);
  // The right code waits its turn too, and then pairs.
  const auto before_right = Clock::now();
  const auto paired = enter(fixture, fixture.current_code());
  EXPECT_EQ(paired.status, 200u) << paired.body;
  // The interval runs from the sixth entry's turn, part of which has passed by now, hence the
  // second of slack.
  EXPECT_GE(Clock::now() - before_right, Clock::duration(PAIRING_INTERVAL) - 1s);
}

TEST(PairingThrottle, DoesNotMakeMalformedBodiesWait) {
  BridgeFixture fixture;
  // These use up the burst, so a sixth judged entry would have to wait; a body that is not JSON
  // gets its 400 without taking a turn.
  for (int i = 0; i < 5; ++i) enter(fixture, "ZZZZZZ1");
  const auto start = Clock::now();
  const auto reply = fixture.send(test::request("POST", "/pair", "{").header("Content-Type", "application/json"));
  EXPECT_EQ(reply.status, 400u);
  EXPECT_LT(Clock::now() - start, Clock::duration(PAIRING_INTERVAL) - 1s);
}

}  // namespace
}  // namespace klangbro
