// A replacement that is hostile to the header reader at every boundary is still written promptly: the write's
// checks read each boundary at a bounded cost (bench/replace_bench prints how long it takes).
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "support/awc_builder.h"
#include "support/crafted_awc.h"

namespace klangbro {
namespace {

constexpr std::uint64_t CONTAINER_BYTES = 48 * 1024 * 1024;

TEST(HostileWrite, WritesA48MiBReplacementWithAHostileHeaderAtEveryBoundary) {
  test::BridgeOptions options;
  options.with_game = false;
  test::BridgeFixture fixture(options);
  std::filesystem::create_directories(fixture.resident().parent_path());
  test::ArchiveBuilder archive;
  archive.place(512, test::awc_of_length(CONTAINER_BYTES, 70));
  archive.resize(archive.size() + 2048);
  archive.write_to(fixture.resident());
  const std::string token = fixture.pair();

  const auto replacement = test::hostile_container(CONTAINER_BYTES);
  const std::string body(reinterpret_cast<const char*>(replacement.data()), replacement.size());
  const auto written = fixture.send_with_token(test::request("PUT", "/containers/resident/0", body), token);
  ASSERT_EQ(written.status, 200u) << written.body;
  const auto report = nlohmann::json::parse(written.body);
  EXPECT_EQ(report["written"], CONTAINER_BYTES);
  EXPECT_EQ(report["zeroed"], 0);
  EXPECT_TRUE(fixture.read(fixture.resident()).substr(512, CONTAINER_BYTES) == body) << "the archive holds it";
  const auto listing = nlohmann::json::parse(fixture.send_with_token(test::get("/containers"), token).body);
  EXPECT_EQ(listing[1]["containers"].size(), 1u) << listing.dump().substr(0, 500);
}

}  // namespace
}  // namespace klangbro
