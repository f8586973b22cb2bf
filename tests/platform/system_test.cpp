#include "platform/system.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace klangbro::platform {
namespace {

TEST(Clock, GivesTheCurrentUnixTime) {
  const auto expected =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto now = static_cast<std::int64_t>(unix_seconds_now());
  EXPECT_GE(now, expected - 1);
  EXPECT_LE(now, expected + 60);
}

TEST(RandomBytes, FillsTheBufferWithFreshBytes) {
  std::array<std::byte, 32> first{}, second{};
  ASSERT_TRUE(random_bytes(first).has_value());
  ASSERT_TRUE(random_bytes(second).has_value());
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<std::byte, 32>{}));
}

}  // namespace
}  // namespace klangbro::platform
