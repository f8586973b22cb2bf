/*
 * Reads single containers out of a generated RESIDENT.rpf by their number and checks the bytes, or
 * the error when there is nothing to read.
 */
#include "core/reports/container_read.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include "core/state/app_state.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

class ContainerReadTest : public ::testing::Test {
 protected:
  test::GameFixture game;
};

TEST_F(ContainerReadTest, ReadsExactlyTheContainersOwnLength) {
  const auto layout = game.write_resident();
  const auto app = game.make_app();
  const auto bytes = read_container(*app, Archive::Resident, 2);
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_EQ(*bytes, std::string(reinterpret_cast<const char*>(layout.last.data()), layout.last.size()));
}

// Container 2 is the last, so 3 is one past the end. One absent archive is reported as missing,
// but once both are gone there is no game folder left to speak of.
TEST_F(ContainerReadTest, ReportsWhatItCannotRead) {
  game.write_resident();
  const auto app = game.make_app();
  EXPECT_EQ(read_container(*app, Archive::Resident, 3).error(), errors::no_such_container(3));
  EXPECT_EQ(read_container(*app, Archive::WeaponsPlayer, 0).error().code, "ARCHIVE_MISSING");
  fs::remove(game.resident);
  EXPECT_EQ(read_container(*app, Archive::Resident, 0).error(), errors::no_game());
}

}  // namespace
}  // namespace klangbro
