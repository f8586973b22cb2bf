// Writes a small synthetic game folder to try the program with and to take screenshots of it:
// WEAPONS_PLAYER.rpf with 22 open containers (named by their order) and RESIDENT.rpf whose first open
// container holds a sound the program recognises, followed by neighbours, with encrypted-looking filler.
//
//   make_demo_game <folder>
#include <cstdio>
#include <filesystem>
#include <random>

#include "core/scan/names.h"
#include "support/awc_builder.h"

namespace fs = std::filesystem;
using namespace klangbro;

namespace {

// A container of `streams` sounds, each `seconds` long at 32 kHz, with a little data per sound.
std::vector<std::byte> demo_container(std::uint32_t first_id, std::uint32_t streams, double seconds,
                                      std::uint64_t data_bytes) {
  test::AwcSpec spec;
  for (std::uint32_t i = 0; i < streams; ++i) {
    spec.stream(
        test::TestStream(first_id + i).format(static_cast<std::uint32_t>(seconds * 32000), 32000).data(data_bytes));
  }
  return test::build_awc(spec);
}

void write_weapons(const fs::path& file) {
  test::ArchiveBuilder archive(0, test::ArchiveBuilder::Filler::Noise);
  archive.append(std::vector<std::byte>(64 * 1024, std::byte{0x5A}));  // the archive's own table
  for (std::uint32_t i = 0; i < 22; ++i) archive.append(demo_container(1000 + 10 * i, 1 + i % 4, 1.5 + i % 3, 40000));
  archive.write_to(file);
}

void write_resident(const fs::path& file) {
  test::ArchiveBuilder archive(0, test::ArchiveBuilder::Filler::Noise);
  archive.append(std::vector<std::byte>(64 * 1024, std::byte{0x5A}));
  test::AwcSpec collision;
  collision.stream(test::TestStream(sound_name_hash("bullet_impact_gore_1")).format(16000, 32000).data(30000));
  collision.stream(test::TestStream(77).format(24000, 32000).data(30000));
  archive.append(test::build_awc(collision));
  archive.append(demo_container(5000, 6, 0.8, 20000));  // right after it: named by its neighbour
  archive.append(demo_container(6000, 3, 2.0, 20000));
  archive.append(std::vector<std::byte>(256 * 1024, std::byte{0x33}), 0);  // an entry stored encrypted
  archive.append(demo_container(7000, 4, 3.0, 20000), 2);                  // far from any named neighbour: unknown
  archive.write_to(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_game <folder>\n");
    return 2;
  }
  const fs::path sfx = fs::path(argv[1]) / "x64" / "audio" / "sfx";
  fs::create_directories(sfx);
  write_weapons(sfx / "WEAPONS_PLAYER.rpf");
  write_resident(sfx / "RESIDENT.rpf");
  std::printf("%s\n", fs::absolute(argv[1]).c_str());
  return 0;
}
