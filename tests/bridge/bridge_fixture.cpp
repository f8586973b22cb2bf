/*
 * Builds a throwaway folder tree, runs a bridge over it inside the test process and talks to it
 * over HTTP. The constructor writes the archives before it creates the state and starts the
 * bridge. Binding happens in the background, so requests go through port(), which waits for it.
 * The stop callback and the test share the stop description under a mutex.
 */
#include "bridge/bridge_fixture.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/pairing.h"
#include "bridge/server.h"
#include "support/awc_builder.h"

namespace klangbro::test {
namespace {

std::filesystem::path fresh_root() {
  std::random_device seed;
  auto folder = std::filesystem::temp_directory_path() /
                ("klangbro-bridge-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(folder);
  return folder;
}

// The registry lookup and the extra Steam roots yield nothing, which keeps a game installed on the
// machine out of the tests.
GameSearchSources sources_with(std::vector<std::filesystem::path> folders) {
  GameSearchSources sources;
  sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  sources.extra_steam_roots = [] { return std::vector<std::filesystem::path>{}; };
  sources.default_folders = std::move(folders);
  return sources;
}

}  // namespace

BridgeFixture::BridgeFixture(BridgeOptions options) : root(fresh_root()) {
  if (options.with_game) write_game();
  Settings settings;
  settings.port = options.remembered_port;
  app = std::make_shared<AppState>("0.1.0", AppPaths{root / "data", root / "local"}, std::move(settings),
                                   sources_with({root / "game"}), std::make_shared<platform::SystemFileSystem>());
  bridge = std::make_shared<BridgeState>(app);
  // With start off, a test can prepare files or state first and then call start() itself.
  if (options.start) start();
}

BridgeFixture::~BridgeFixture() {
  // The runtime goes first because its threads use the bridge state and the files about to be
  // deleted.
  runtime_.reset();
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which would end the process
  // from a destructor.
  std::filesystem::remove_all(root, ignored);
}

void BridgeFixture::start() {
  runtime_ = std::make_unique<Runtime>(2, 2);
  start_bridge(*runtime_, bridge, [this](const std::string& description) {
    std::scoped_lock lock(stopped_mutex_);
    stopped_ = description;
  });
}

std::uint16_t BridgeFixture::port() {
  // Generous: the machine is shared; binding takes milliseconds when it is not busy.
  for (int i = 0; i < 3000 && bridge->port.load() == 0; ++i) {
    if (stopped_description()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::uint16_t bound = bridge->port.load();
  // This records a failure but does not end the test, so the caller goes on with port 0.
  if (bound == 0) ADD_FAILURE() << "the bridge did not bind: " << stopped_description().value_or("(no failure)");
  return bound;
}

std::string BridgeFixture::current_code() {
  // The bridge's threads share the pairing state, so the code is copied out under its lock.
  std::scoped_lock lock(bridge->pairing_mutex);
  return bridge->pairing.code;
}

std::string BridgeFixture::pair() {
  auto reply = send(
      request("POST", "/pair", R"({"code":")" + current_code() + R"("})").header("Content-Type", "application/json"));
  EXPECT_EQ(reply.status, 200u) << reply.body;
  // With exceptions off, a malformed reply parses to a discarded value, which is not an object,
  // and the token comes back empty.
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  return json.is_object() && json.contains("token") ? json["token"].get<std::string>() : std::string();
}

HttpResponse BridgeFixture::send_with_token(HttpRequest request, const std::string& token) {
  request.header("Authorization", "Bearer " + token);
  return send(request);
}

std::optional<std::string> BridgeFixture::stopped_description() {
  std::scoped_lock lock(stopped_mutex_);
  return stopped_;
}

std::filesystem::path BridgeFixture::data_dir() const { return root / "data"; }
std::filesystem::path BridgeFixture::resident() const { return root / "game/x64/audio/sfx/RESIDENT.rpf"; }
std::filesystem::path BridgeFixture::weapons() const { return root / "game/x64/audio/sfx/WEAPONS_PLAYER.rpf"; }

std::string BridgeFixture::read(const std::filesystem::path& file) const {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BridgeFixture::write_game() {
  std::filesystem::create_directories(resident().parent_path());
  ArchiveBuilder resident_archive(4 * BLOCK, ArchiveBuilder::Filler::Noise);
  std::uint32_t id = 70;
  // The default lengths 2000, 3000 and 5000 are built with the numbers 70, 71 and 72.
  for (std::uint64_t length : resident_lengths) resident_archive.append(awc_of_length(length, id++), 1);
  // Rounds the end up to a whole block, then leaves four more blocks after the last container.
  resident_archive.resize(round_up_block(resident_archive.size()) + 4 * BLOCK);
  resident_archive.write_to(resident());

  ArchiveBuilder weapons_archive(2 * BLOCK, ArchiveBuilder::Filler::Noise);
  weapons_archive.append(awc_with_sound(90, 48000, 48000, 1500), 1);
  weapons_archive.resize(round_up_block(weapons_archive.size()) + 2 * BLOCK);
  weapons_archive.write_to(weapons());
}

}  // namespace klangbro::test
