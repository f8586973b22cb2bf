#pragma once
// The pairing entries that wait for a turn of the throttle: first come, first judged, and only a few at a time.
// Without a bound, a flood of entries would each wait for a turn, and the player's entry, coming after them,
// would wait for all of them; an entry whose connection has gone would still take a turn from someone.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "bridge/pairing_throttle.h"

namespace klangbro {

// Entries waiting at once. The throttle frees a turn every PAIRING_INTERVAL (6 s); with four waiting, the last of
// them is judged within 24 s, under the half minute a player or a browser waits for an answer, and after a flood
// stops the line is empty again within that time, so the right code pairs within 30 s. More places would only let
// a flood keep the player out for longer; fewer would turn away a player who retypes a code while one waits.
inline constexpr std::size_t PAIRING_MAX_WAITING = 4;

class PairingLine {
 public:
  using Clock = PairingThrottle::Clock;

  explicit PairingLine(PairingThrottle& throttle) : throttle_(throttle) {}

  enum class Outcome { Judge, Wait, Busy };
  struct Arrival {
    Outcome outcome = Outcome::Judge;
    std::uint64_t ticket = 0;       // Wait: the entry's place in the line
    Clock::duration retry_after{};  // Busy: how long until a place is likely to be free
  };
  // An entry that finds nobody waiting and a free turn takes it (Judge); otherwise it joins the line (Wait), or,
  // with the line full, is turned away (Busy).
  Arrival arrive(Clock::time_point now);
  // For an entry in the line: zero when it is first and takes the turn now, leaving the line; otherwise how long
  // to sleep before asking again.
  Clock::duration try_take_turn(std::uint64_t ticket, Clock::time_point now);
  // The entry gives up its place (its connection is gone) without taking a turn.
  void leave(std::uint64_t ticket);

  std::size_t waiting();
  // The most entries that ever waited at once.
  std::size_t most_waiting();

 private:
  std::mutex mutex_;  // taken before the throttle's own
  PairingThrottle& throttle_;
  std::deque<std::uint64_t> line_;
  std::uint64_t next_ticket_ = 1;
  std::size_t most_waiting_ = 0;
};

}  // namespace klangbro
