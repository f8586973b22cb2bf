// Prints how long a replacement of 48 MiB with a hostile header at every 512-byte boundary takes to be written
// into a 48 MiB container (every check, the original copy, the backup, the write), next to a plain replacement
// of the same size. Then, in a fresh process so that its peak memory is its own, an archive of the same size in
// the overlapping shape (one honest container, then clusters of containers whose stream tables overlap): a write
// into the honest container, which its checks accept, and one into a container of a cluster, which the check
// for other containers refuses, each with its time and the process's peak memory. Nothing is asserted.
// Usage: hostile_write_bench [megabytes] (default 48). Each figure is the best of three runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <fstream>

#include "core/state/app_state.h"
#include "bench_app.h"
#include "core/scan/archive_index.h"
#include "core/writes/replace.h"
#include "crafted_archive.h"
#include "support/awc_builder.h"
#include "support/crafted_awc.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace klangbro;

constexpr int RUNS = 3;

// Best time of RUNS writes into container `index`; -1 when one is not answered as `accepted` says.
double best_write_seconds(AppState& app, const std::vector<std::byte>& replacement, std::uint64_t index = 0,
                          bool accepted = true) {
  double best = 1e300;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = Clock::now();
    const auto report = replace_container(app, Archive::Resident, index, replacement);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (report.has_value() != accepted) {
      std::fprintf(stderr, "the write was %s: %s\n", accepted ? "refused" : "accepted",
                   report ? "" : report.error().message.c_str());
      return -1;
    }
    best = std::min(best, seconds);
  }
  return best;
}

// A field of /proc/self/status in MiB ("VmHWM").
double status_mib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
  }
  return -1;
}

fs::path fresh_root() {
  std::random_device seed;
  return fs::temp_directory_path() / ("klangbro-hostile-write-bench-" + std::to_string(seed()));
}

// The overlapping shape, run in a process of its own.
int overlapping_writes(std::uint64_t megabytes) {
  const fs::path root = fresh_root();
  const fs::path game = root / "game";
  const fs::path archive = game / "x64" / "audio" / "sfx" / "RESIDENT.rpf";
  fs::create_directories(archive.parent_path());
  if (!bench::write_crafted_archive(archive, bench::OVERLAPPING_TABLES, megabytes << 20)) return 1;
  const auto app = make_bench_app(root, game);
  const double before = status_mib("VmHWM");
  const auto listed = indexed_scan(app->files(), app->archives, archive);
  if (!listed || listed->scan->containers.size() < 2) return 1;
  const double after_listing = status_mib("VmHWM");
  const std::uint64_t honest = listed->scan->containers[0].length;
  // The next-to-last container of the last cluster: every boundary of one table's reach before it is tried.
  const std::uint64_t deep = listed->scan->containers.size() - 2;
  const std::uint64_t clustered = listed->scan->containers[deep].length;
  if (honest < 100 || clustered < 100) return 1;
  (void)replace_container(*app, Archive::Resident, 0, test::awc_with_sound(99, 36000, 24000, honest - 60));
  const double accepted = best_write_seconds(*app, test::awc_with_sound(99, 48000, 24000, honest - 60));
  const double refused = best_write_seconds(*app, test::awc_with_sound(5, 4800, 48000, clustered - 80), deep, false);
  std::printf("overlapping shape, %zu containers (original already taken):\n", listed->scan->containers.size());
  std::printf("write into the honest container:              %8.3f s\n", accepted);
  std::printf("write into a cluster, refused:                %8.3f s\n", refused);
  std::printf(
      "peak memory:                                  %8.1f MiB (%.1f MiB before the listing, %.1f MiB after it)\n",
      status_mib("VmHWM"), before, after_listing);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return accepted >= 0 && refused >= 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--overlapping")
    return overlapping_writes(std::strtoull(argv[2], nullptr, 10));
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 48;
  const std::uint64_t length = megabytes << 20;
  const fs::path root = fresh_root();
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
  std::fflush(stdout);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const int overlapping = std::system(("'" + self + "' --overlapping " + std::to_string(megabytes)).c_str());
  return plain >= 0 && hostile >= 0 && overlapping == 0 ? 0 : 1;
}
