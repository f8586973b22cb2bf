// Prints how long a container replacement into a large RESIDENT.rpf takes (two scans, dated backup copy,
// pruning to ten backups, write in place, flush, state), next to `cp` of the same file to a new file on the
// same file system, both without and with a following `sync`; and how long a status takes with a warm and
// with a cold hash cache, the cold one next to `openssl dgst -sha256`.
// Usage: replace_bench [megabytes] (default 256). Reports the median of seven runs of each; every run
// starts after a `sync` and reads a file that is already in the page cache, as the commands do.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "../tests/support/awc_builder.h"
#include "bench_app.h"
#include "core/state/app_state.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "core/scan/scan.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace klangbro;

constexpr int RUNS = 7;
constexpr std::uint64_t CONTAINERS = 48;  // more than 4 * RUNS + 3: each replacement writes its own slot
constexpr std::uint64_t CONTAINER_BYTES = 200'000;

void run_command(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

double median(std::vector<double> times) {
  std::ranges::sort(times);
  return times[times.size() / 2];
}

// Starts with nothing waiting to be written back, so that one run's copies do not slow the next.
template <class Run>
double seconds_of(Run run) {
  run_command("sync");
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Run>
double median_seconds(Run run) {
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) times.push_back(seconds_of([&] { run(i); }));
  return median(times);
}

// Noise with open containers spread evenly through it, the last one well before the end.
void write_archive(const fs::path& file, std::uint64_t megabytes) {
  const std::uint64_t size = megabytes << 20;
  test::ArchiveBuilder archive(size, test::ArchiveBuilder::Filler::Noise);
  const std::uint64_t spacing = size / (CONTAINERS + 1) / test::BLOCK * test::BLOCK;
  for (std::uint64_t i = 0; i < CONTAINERS; ++i) {
    archive.place(i * spacing, test::awc_of_length(CONTAINER_BYTES, static_cast<std::uint32_t>(100 + i)));
  }
  archive.write_to(file);
}

bool replace_once(AppState& app, int run) {
  // Each run writes a slightly shorter container into its own slot, so every write changes the archive.
  const auto bytes = test::awc_of_length(CONTAINER_BYTES - 1000 - static_cast<std::uint64_t>(run), 7);
  auto report = replace_container(app, Archive::Resident, static_cast<std::uint64_t>(run) + 1, bytes);
  if (!report) std::fprintf(stderr, "replacement failed: %s\n", report.error().message.c_str());
  return report.has_value();
}

// Runs one replacement in a fresh process, as cp runs: the kernel slows a process that has already pushed
// gigabytes of backups into the page cache down to the disk's speed, which a player's occasional write
// never meets and which cp, a new process each time, escapes.
bool replace_in_child(AppState& app, int run) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(replace_once(app, run) ? 0 : 1);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The site lists the containers before it writes, and in the running program each write keeps the archive's
// scan in step: listing first (untimed) lets the child start from the archive's scan, as the program would.
void list_first(AppState& app) { (void)listings(app); }

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  std::random_device seed;
  const fs::path root = fs::temp_directory_path() / ("klangbro-replace-bench-" + std::to_string(seed()));
  const fs::path game = root / "game";
  const fs::path archive = game / "x64" / "audio" / "sfx" / "RESIDENT.rpf";
  fs::create_directories(archive.parent_path());
  write_archive(archive, megabytes);
  const auto app = make_bench_app(root, game);
  const std::string quoted = "'" + archive.string() + "'";
  const std::string target = "'" + (root / "cp-target.rpf").string() + "'";
  run_command("cat " + quoted + " > /dev/null");  // into the page cache

  const auto first_start = Clock::now();
  const bool first_ok = replace_once(*app, RUNS);
  const double first = std::chrono::duration<double>(Clock::now() - first_start).count();

  // The four are taken in turns, so that the machine's other load falls on all of them alike. Each starts
  // from a settled disk (an untimed sync first), as a player's write does after a while of editing: without
  // it, the gigabytes of earlier backups still waiting for the disk throttle whichever copy comes next. The
  // copy's target is removed before each cp (untimed): the backups are new files too.
  // A player's first ten writes into an archive prune nothing; from the eleventh on, each write also deletes the
  // oldest backup (a whole archive), so both are shown.
  const std::string dated_backups = "'" + (root / "local" / "backups" / "RESIDENT.rpf").string() + "'";
  for (int old = 1; old < 10; ++old)  // older than any the runs make: with the first one's, ten in all
    run_command("cp " + quoted + " " + dated_backups + "/20000101-000000-0" + std::to_string(old) + "-RESIDENT.rpf");
  std::vector<double> replacements, replacements_sync, cps, cps_sync, replacements_unpruned, replacements_unknown;
  for (int run = 0; run < RUNS; ++run) {
    run_command("mv " + dated_backups + " " + dated_backups + ".aside && sync");
    list_first(*app);
    replacements_unpruned.push_back(seconds_of([&] { replace_in_child(*app, run + 2 * RUNS + 2); }));
    // The archive just changed in the child: its scan is unknown here, as every write found it until now.
    replacements_unknown.push_back(seconds_of([&] { replace_in_child(*app, run + 3 * RUNS + 3); }));
    run_command("rm -rf " + dated_backups + " && mv " + dated_backups + ".aside " + dated_backups + " && sync");
    list_first(*app);
    replacements.push_back(seconds_of([&] { replace_in_child(*app, run); }));
    run_command("rm -f " + target + " && sync");
    cps.push_back(seconds_of([&] { run_command("cp " + quoted + " " + target); }));
    run_command("sync");
    list_first(*app);
    replacements_sync.push_back(seconds_of([&] {
      replace_in_child(*app, run + RUNS + 1);
      run_command("sync");
    }));
    run_command("rm -f " + target + " && sync");
    cps_sync.push_back(seconds_of([&] { run_command("cp " + quoted + " " + target + " && sync"); }));
  }
  const double replacement = median(replacements), replacement_sync = median(replacements_sync);
  const double replacement_unpruned = median(replacements_unpruned);
  const double replacement_unknown = median(replacements_unknown);
  const double cp = median(cps), cp_sync = median(cps_sync);

  // The passes a replacement makes over the whole archive: two scans, the backup copy, the hash of the state.
  const double scan = median_seconds([&](int) { (void)scan_archive_file(app->files(), archive); });
  const double copy = median_seconds([&](int) { (void)platform::copy_file_replace(archive, root / "copy.rpf"); });
  const double hash = median_seconds([&](int) { (void)platform::sha256_file_hex(archive); });

  const double cold = median_seconds([&](int) {
    app->archives.clear();
    (void)build_status(*app);
  });
  const double warm = median_seconds([&](int) { (void)build_status(*app); });
  const double openssl = median_seconds([&](int) { run_command("openssl dgst -sha256 " + quoted + " > /dev/null"); });

  std::printf("archive: %llu MiB, %llu open containers; median of %d runs, page cache warm\n",
              static_cast<unsigned long long>(megabytes), static_cast<unsigned long long>(CONTAINERS), RUNS);
  std::printf("first replacement (original copy taken): %8.3f s%s\n", first, first_ok ? "" : " (failed)");
  std::printf("cp to the same file system:              %8.3f s\n", cp);
  std::printf("replacement, fewer than ten backups (backup, write, flush, state): %.3f s\n", replacement_unpruned);
  std::printf("  / cp:                                  %8.2f x (target <= 1.2)\n", replacement_unpruned / cp);
  std::printf("the same with the archive's scan unknown (a whole scan first, as before): %.3f s\n",
              replacement_unknown);
  std::printf("  / cp:                                  %8.2f x\n", replacement_unknown / cp);
  std::printf("replacement, steady state (also deletes the oldest of ten backups): %.3f s\n", replacement);
  std::printf("  / cp:                                  %8.2f x (target <= 1.5)\n", replacement / cp);
  std::printf("replacement + sync:                      %8.3f s\n", replacement_sync);
  std::printf("cp + sync:                               %8.3f s\n", cp_sync);
  std::printf("(replacement + sync) / (cp + sync):      %8.2f x (target <= 1.5)\n", replacement_sync / cp_sync);
  std::printf("whole-archive passes alone: scan %.3f s, backup copy %.3f s, hash %.3f s\n", scan, copy, hash);
  std::printf("status, cold hash cache:                 %8.3f s\n", cold);
  std::printf("openssl dgst -sha256:                    %8.3f s\n", openssl);
  std::printf("cold status / openssl:                   %8.2f x (target <= 1.2)\n", cold / openssl);
  std::printf("status, warm hash cache:                 %8.3f ms (target < 1 ms)\n", warm * 1000);

  std::error_code ignored;
  fs::remove_all(root, ignored);
  return first_ok ? 0 : 1;
}
