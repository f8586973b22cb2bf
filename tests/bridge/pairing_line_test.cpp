#include "bridge/pairing_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/pairing.h"

namespace klangbro {
namespace {

using namespace std::chrono_literals;
using Clock = PairingLine::Clock;
using Outcome = PairingLine::Outcome;
using test::BridgeFixture;

TEST(PairingLine, JudgesInTheOrderEntriesCameAndTurnsAwayThoseBeyondTheBound) {
  PairingThrottle throttle;
  PairingLine line(throttle);
  const Clock::time_point t = Clock::time_point{} + 1000h;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(line.arrive(t).outcome, Outcome::Judge) << i;
  std::vector<std::uint64_t> tickets;
  for (std::size_t i = 0; i < PAIRING_MAX_WAITING; ++i) {
    const auto arrival = line.arrive(t + 1s);
    ASSERT_EQ(arrival.outcome, Outcome::Wait) << i;
    tickets.push_back(arrival.ticket);
  }
  const auto turned_away = line.arrive(t + 1s);
  EXPECT_EQ(turned_away.outcome, Outcome::Busy);
  EXPECT_EQ(turned_away.retry_after, Clock::duration(PAIRING_INTERVAL - 1s));
  EXPECT_EQ(line.waiting(), PAIRING_MAX_WAITING);

  const Clock::time_point turn = t + PAIRING_INTERVAL;
  EXPECT_GT(line.try_take_turn(tickets[1], turn), Clock::duration::zero()) << "the second waits for the first";
  EXPECT_EQ(line.try_take_turn(tickets[0], turn), Clock::duration::zero());
  EXPECT_GT(line.try_take_turn(tickets[1], turn), Clock::duration::zero()) << "one turn an interval";
  // The next in line is gone: the one after it takes the next turn, and the gone one never gets one.
  line.leave(tickets[1]);
  EXPECT_EQ(line.try_take_turn(tickets[2], turn + PAIRING_INTERVAL), Clock::duration::zero());
  EXPECT_EQ(line.waiting(), 1u);
  EXPECT_EQ(line.most_waiting(), PAIRING_MAX_WAITING);
}

std::string pair_request(std::uint16_t port, const std::string& code) {
  const std::string body = R"({"code":")" + code + R"("})";
  return test::raw_head(test::request("POST", "/pair", body).header("Content-Type", "application/json"), port) + body;
}

// Waits until no entry waits any more, for at most `limit`.
bool line_empties(BridgeState& bridge, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  while (bridge.pairing_line.waiting() > 0 && Clock::now() < end) std::this_thread::sleep_for(10ms);
  return bridge.pairing_line.waiting() == 0;
}

TEST(PairingLine, AnswersAnEntryBeyondTheBoundAtOnceWithWhenToTryAgain) {
  BridgeFixture fixture;
  const std::uint16_t port = fixture.port();
  for (int i = 0; i < 5; ++i)
    fixture.send(test::request("POST", "/pair", R"({"code":"ZZZZZZ1"})").header("Content-Type", "application/json"));
  std::vector<std::unique_ptr<test::HttpConnection>> waiting;
  for (std::size_t i = 0; i < PAIRING_MAX_WAITING; ++i) {
    waiting.push_back(std::make_unique<test::HttpConnection>(port));
    waiting.back()->write_raw(pair_request(port, "ZZZZZZ1"));
  }
  const auto start = Clock::now();
  while (fixture.bridge->pairing_line.waiting() < PAIRING_MAX_WAITING && Clock::now() - start < 5s) {
    std::this_thread::sleep_for(10ms);
  }
  const auto busy =
      fixture.send(test::request("POST", "/pair", R"({"code":"ZZZZZZ1"})").header("Content-Type", "application/json"));
  EXPECT_LT(Clock::now() - start, Clock::duration(PAIRING_INTERVAL)) << "answered without waiting for a turn";
  EXPECT_EQ(busy.status, 429u) << busy.body;
  EXPECT_EQ(busy.header("content-type"), "application/json");
  const auto json = nlohmann::json::parse(busy.body);
  EXPECT_EQ(json["code"], "PAIRING_BUSY");
  const int seconds = std::stoi(busy.header("retry-after"));
  EXPECT_GE(seconds, 1);
  EXPECT_LE(seconds, PAIRING_INTERVAL.count());
  EXPECT_NE(json["message"].get<std::string>().find("try again in " + std::to_string(seconds)), std::string::npos);
  // The waiting entries' connections close: they leave the line at once.
  waiting.clear();
  EXPECT_TRUE(line_empties(*fixture.bridge, 2s));
}

TEST(PairingLine, PairsTheRightCodeSoonAfterAFloodFromConnectionsThatClosed) {
  BridgeFixture fixture;
  const std::uint16_t port = fixture.port();
  {
    // 50 connections, each sending 10 wrong entries at once, then closing.
    std::vector<std::unique_ptr<test::HttpConnection>> flood;
    for (int c = 0; c < 50; ++c) {
      flood.push_back(std::make_unique<test::HttpConnection>(port));
      std::string entries;
      for (int e = 0; e < 10; ++e) entries += pair_request(port, "ZZZZZZ1");
      flood.back()->write_raw(entries);
    }
    std::this_thread::sleep_for(300ms);  // the bridge reads them and lines some up
  }
  EXPECT_TRUE(line_empties(*fixture.bridge, 2s)) << "entries of closed connections give up their place";
  const auto start = Clock::now();
  const auto paired = fixture.send(test::request("POST", "/pair", R"({"code":")" + fixture.current_code() + R"("})")
                                       .header("Content-Type", "application/json"));
  const auto took = Clock::now() - start;
  EXPECT_EQ(paired.status, 200u) << paired.body;
  EXPECT_LT(took, Clock::duration(30s));
  std::printf("the right code paired %.1f s after the flood\n", std::chrono::duration<double>(took).count());
  EXPECT_LE(fixture.bridge->pairing_line.most_waiting(), PAIRING_MAX_WAITING);
}

// A waiting entry whose connection sends bytes at the moment its turn comes: the read that watched the
// connection completes with them just as the entry stops watching, and must not start another one that nothing
// ends (the connection's time-outs are off while an entry waits). Each round's entry is answered in time.
TEST(PairingLine, AnEntryWhoseConnectionSendsAsItsTurnComesIsAnsweredAllTheSame) {
  BridgeFixture fixture;
  fixture.bridge->pairing_throttle.set_rate(1, 100ms);
  const std::uint16_t port = fixture.port();
  for (int round = 0; round < 20; ++round) {
    // The one free turn goes to another entry; this one waits about an interval.
    (void)fixture.send(
        test::request("POST", "/pair", R"({"code":"ZZZZZZ1"})").header("Content-Type", "application/json"));
    test::HttpConnection waiting(port);
    waiting.write_raw(pair_request(port, "ZZZZZZ1"));
    // Bytes of a next request's head, one at a time and without a pause, from before the turn comes until
    // after it (well under what the bridge keeps while an entry waits).
    const auto until = Clock::now() + 250ms;
    waiting.write_raw("GET /status HTTP/1.1\r\nX-Slow: ");
    for (std::size_t sent = 0; Clock::now() < until && sent < 32 * 1024; ++sent) waiting.write_raw("a");
    ASSERT_TRUE(waiting.answered_within(5s)) << "round " << round << ": the entry still waits";
    const auto reply = waiting.read_response();
    EXPECT_EQ(reply.status, 403u) << "round " << round << ": " << reply.body;
  }
}

}  // namespace
}  // namespace klangbro
