// Prints how long a replacement of 48 MiB with a hostile header at every 512-byte boundary takes to be written
// into a 48 MiB container (every check, the original copy, the backup, the write), next to a plain replacement
// of the same size. Nothing is asserted.
// Usage: hostile_write_bench [megabytes] (default 48). Each figure is the best of three runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/state/app_state.h"
#include "bench_app.h"
#include "core/writes/replace.h"
#include "support/awc_builder.h"
#include "support/crafted_awc.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace klangbro;

constexpr int RUNS = 3;

double best_write_seconds(AppState& app, const std::vector<std::byte>& replacement) {
  double best = 1e300;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = Clock::now();
    const auto report = replace_container(app, Archive::Resident, 0, replacement);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!report) {
      std::fprintf(stderr, "the write failed: %s\n", report.error().message.c_str());
      return -1;
    }
    best = std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 48;
  const std::uint64_t length = megabytes << 20;
  std::random_device seed;
  const fs::path root = fs::temp_directory_path() / ("klangbro-hostile-write-bench-" + std::to_string(seed()));
  const fs::path game = root / "game";
  const fs::path archive = game / "x64" / "audio" / "sfx" / "RESIDENT.rpf";
  fs::create_directories(archive.parent_path());
  test::ArchiveBuilder builder;
  builder.place(512, test::awc_of_length(length, 70));
  builder.resize(builder.size() + 2048);
  builder.write_to(archive);
  const auto app = make_bench_app(root, game);
  (void)replace_container(*app, Archive::Resident, 0, test::awc_of_length(length, 71));  // the original, untimed

  const double plain = best_write_seconds(*app, test::awc_of_length(length, 72));
  const double hostile = best_write_seconds(*app, test::hostile_container(length));
  std::printf("%llu MiB container, best of %d writes each (original already taken)\n",
              static_cast<unsigned long long>(megabytes), RUNS);
  std::printf("plain replacement:                            %8.3f s\n", plain);
  std::printf("replacement with a hostile header per block:  %8.3f s\n", hostile);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return plain >= 0 && hostile >= 0 ? 0 : 1;
}
