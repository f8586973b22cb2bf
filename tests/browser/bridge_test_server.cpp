// A bridge over a synthetic game folder, for the browser test and the load benchmark. It prints what a client
// needs on standard output, one "key value" line each (port, code, replacement, ready), then serves until its
// standard input ends, and removes its folders on the way out.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "bridge/pairing.h"
#include "bridge/server.h"
#include "core/state/app_state.h"
#include "support/awc_builder.h"

namespace {

using namespace klangbro;

// The two random numbers keep servers that run side by side apart. create_directories also accepts
// a folder that already exists, so nothing but the name separates them.
std::filesystem::path fresh_root() {
  std::random_device seed;
  auto folder = std::filesystem::temp_directory_path() /
                ("klangbro-bridge-server-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Ids count up from 70 in each archive, so lengths of 2000, 3000 and 5000 get the ids 70, 71 and
// 72, and the single container of the other archive is 70 again.
void write_archive(const std::filesystem::path& file, std::initializer_list<std::uint64_t> lengths) {
  test::ArchiveBuilder archive(4 * test::BLOCK, test::ArchiveBuilder::Filler::Noise);
  std::uint32_t id = 70;
  for (std::uint64_t length : lengths) archive.append(test::awc_of_length(length, id++), 1);
  archive.resize(test::round_up_block(archive.size()) + 4 * test::BLOCK);
  archive.write_to(file);
}

void write_game(const std::filesystem::path& game) {
  const auto sfx = game / "x64" / "audio" / "sfx";
  std::filesystem::create_directories(sfx);
  write_archive(sfx / "RESIDENT.rpf", {2000, 3000, 5000});
  write_archive(sfx / "WEAPONS_PLAYER.rpf", {4000});
}

// The registry lookup finds nothing and there are no extra Steam roots, which leaves the synthetic
// folder as the only default and keeps a game installed on the machine from being picked up
// through these sources.
GameSearchSources only_folder(const std::filesystem::path& game) {
  GameSearchSources sources;
  sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  sources.extra_steam_roots = [] { return std::vector<std::filesystem::path>{}; };
  sources.default_folders = {game};
  return sources;
}

// Port 0 means the bridge is not listening yet. The loop polls at most 3000 times with 10 ms
// between, about 30 seconds, and then returns 0 if no port has appeared.
std::uint16_t wait_for_port(BridgeState& bridge) {
  for (int i = 0; i < 3000 && bridge.port.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return bridge.port.load();
}

}  // namespace

int main() {
  const auto root = fresh_root();
  write_game(root / "game");
  // The replacement lies beside the game folder, so the bridge does not meet it among the
  // archives.
  test::ArchiveBuilder(0).place(0, test::awc_of_length(2500, 99)).write_to(root / "replacement.awc");
  {
    auto app = std::make_shared<AppState>("0.1.0", AppPaths{root / "data", root / "local"}, Settings{},
                                          only_folder(root / "game"), std::make_shared<platform::SystemFileSystem>());
    auto bridge = std::make_shared<BridgeState>(app);
    // Declared last of the three, so it is destroyed first, while the bridge and the app still
    // exist.
    Runtime runtime(2, 2);
    // Goes to standard error because the client reads standard output as "key value" lines.
    start_bridge(runtime, bridge, [](const std::string& description) {
      std::cerr << "the local bridge stopped: " << description << std::endl;
    });
    const std::uint16_t port = wait_for_port(*bridge);
    if (port == 0) return 1;
    // "ready" comes last, once the other values are out, and std::endl flushes so that a client
    // behind a pipe is not left waiting.
    std::cout << "port " << port << "\ncode " << pairing_info(*bridge).code << "\nreplacement "
              << (root / "replacement.awc").string() << "\nready" << std::endl;
    // A line "code" asks for a new pairing code; other lines are ignored. The loop ends when the
    // client closes the input.
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "code") std::cout << "code " << renew_pairing_code(*bridge) << std::endl;
    }
  }
  // The block above has ended, so the runtime, the bridge and the app are gone before their
  // folders are removed. With the error code a failed removal does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
