#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/raise_request.h"
#include "platform/scratch_folder.h"

namespace klangbro::platform {
namespace {

using namespace std::chrono_literals;

std::optional<InstanceLock> take_or_fail(const path& folder) {
  auto taken = InstanceLock::take(folder);
  EXPECT_TRUE(taken.has_value()) << (taken ? "" : taken.error().message());
  return taken ? std::move(*taken) : std::nullopt;
}

TEST(InstanceLock, OneHolderAtATimeAndFreeAgainWhenReleased) {
  test::ScratchFolder scratch;
  const path folder = scratch / "data" / "com.klangbro.companion";

  auto first = take_or_fail(folder);
  ASSERT_TRUE(first.has_value()) << "a fresh folder is locked, made with every missing parent";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / INSTANCE_LOCK_FILE_NAME));
  EXPECT_FALSE(take_or_fail(folder).has_value()) << "a second taker finds the lock held";

  first.reset();
  EXPECT_TRUE(take_or_fail(folder).has_value()) << "a released lock can be taken again";
}

TEST(InstanceLock, TheHolderHearsARaiseRequestWithItsToken) {
  test::ScratchFolder scratch;
  auto lock = take_or_fail(scratch.path());
  ASSERT_TRUE(lock.has_value());
  std::promise<std::string> heard;
  auto token = heard.get_future();
  ASSERT_TRUE(lock->listen_for_raise([&heard](const std::string& t) { heard.set_value(t); }).has_value());

  const auto asked = ask_lock_holder_to_raise(scratch.path(), "desktop_TIME1234");
  ASSERT_TRUE(asked.has_value()) << asked.error().message();
  ASSERT_EQ(token.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(token.get(), "desktop_TIME1234");
}

TEST(InstanceLock, ATokenThatCouldBreakTheMessageIsNotHandedOn) {
  test::ScratchFolder scratch;
  auto lock = take_or_fail(scratch.path());
  ASSERT_TRUE(lock.has_value());
  std::promise<std::string> heard;
  auto token = heard.get_future();
  ASSERT_TRUE(lock->listen_for_raise([&heard](const std::string& t) { heard.set_value(t); }).has_value());

  ASSERT_TRUE(ask_lock_holder_to_raise(scratch.path(), "two\nlines").has_value());
  ASSERT_EQ(token.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(token.get(), "");
}

TEST(InstanceLock, AskingWhereNoProgramEverRanFails) {
  test::ScratchFolder scratch;
  EXPECT_FALSE(ask_lock_holder_to_raise(scratch.path(), "").has_value());
  EXPECT_FALSE(std::filesystem::exists(scratch / std::string(INSTANCE_LOCK_FILE_NAME))) << "asking writes nothing";
}

TEST(RaiseRequest, OnlyAWholeWellFormedRequestIsAccepted) {
  struct Case {
    std::string message;
    std::optional<std::string> token;
  };
  const std::string longest(MAX_ACTIVATION_TOKEN, 'x');
  const Case cases[] = {
      {"raise \n", ""},
      {"raise abc_TIME12\n", "abc_TIME12"},
      {"raise " + longest + "\n", longest},
      {"raise " + longest + "x\n", std::nullopt},  // too long
      {"raise abc", std::nullopt},                 // cut short
      {"raise a b\n", std::nullopt},
      {"raise a\tb\n", std::nullopt},
      {"raise \xc3\xa9\n", std::nullopt},
      {"raise a\n\n", std::nullopt},
      {"RAISE a\n", std::nullopt},
      {"quit \n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_raise_request(c.message), c.token) << c.message;
}

TEST(RaiseRequest, WhatIsSentIsAccepted) {
  EXPECT_EQ(parse_raise_request(raise_request("id_TIME9")), "id_TIME9");
  EXPECT_EQ(parse_raise_request(raise_request("")), "");
  EXPECT_EQ(parse_raise_request(raise_request("bad token")), "") << "a token that is not visible ASCII is dropped";
  EXPECT_LE(raise_request(std::string(MAX_ACTIVATION_TOKEN, 'y')).size(), MAX_RAISE_REQUEST);
}

}  // namespace
}  // namespace klangbro::platform
