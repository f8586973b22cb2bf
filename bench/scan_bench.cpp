// How fast and how lean the archive scan is, next to plain reading, and how fast the file hash is next to
// openssl, on a synthetic archive held in the page cache; and how fast the scan gets through archives of the
// same size crafted with a hostile header at every boundary, or with clusters of containers whose stream tables
// overlap, next to the synthetic one, with the peak memory of a scan of each.
//
// Usage: scan_bench [size] [path]   size defaults to 1G, path to /tmp/klangbro-scan-bench-<size>.rpf
// The archives are generated when missing or of another size (the crafted ones beside the synthetic one, named
// after their shape), then read once so that they sit in the page cache.
// Each timing is the best of several runs, the two contenders of a comparison taking turns. Nothing is asserted:
// the figures are printed for people to judge.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "crafted_archive.h"
#include "support/crafted_awc.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using klangbro::bench::parse_size;

constexpr int RUNS = 5;
constexpr double TARGET_SCAN_VS_CAT = 0.7;
constexpr double TARGET_PEAK_MIB = 64;
// A scan of overlapping containers holds their stream ids once: at most twice the archive's bytes beside the rest.
constexpr double TARGET_PEAK_PER_LISTED_MIB = 2;
constexpr double TARGET_SHA_VS_OPENSSL = 0.9;
constexpr double TARGET_CRAFTED_VS_SYNTHETIC = 0.25;

// The benchmark reads files as the program does, through the system's file interface.
klangbro::platform::SystemFileSystem files;

double seconds_of(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Pair {
  double first = 1e300;
  double second = 1e300;
};

// Best times of two contenders run turn about, so that a noisy moment on the shared machine hurts both alike.
Pair best_of_turns(int runs, const std::function<void()>& first, const std::function<void()>& second) {
  Pair best;
  for (int i = 0; i < runs; ++i) {
    best.first = std::min(best.first, seconds_of(first));
    best.second = std::min(best.second, seconds_of(second));
  }
  return best;
}

// Appended piece by piece: GCC 12 at -O3 misreads the bounds of a string made as "literal" + string.
std::string quoted(const fs::path& file) {
  std::string text(1, '\'');
  text.append(file.string()).push_back('\'');
  return text;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

std::string first_line_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[512] = {};
  std::string text = std::fgets(line, sizeof line, pipe) != nullptr ? line : "";
  ::pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

// Runs in a fresh process that does nothing but scan, so that its high-water mark is the scan's.
int child_scan(const fs::path& archive) {
  const long before = status_kib("VmHWM");
  const auto scanned = klangbro::scan_archive_file(files, archive);
  const long after = status_kib("VmHWM");
  std::printf("%ld %ld %zu\n", before, after, scanned ? scanned->containers.size() : 0);
  return scanned ? 0 : 1;
}

bool ensure_archive(const fs::path& archive, std::uint64_t size) {
  std::error_code ignored;
  if (fs::file_size(archive, ignored) == size) {
    std::printf("archive: %s (existing)\n", archive.c_str());
    return true;
  }
  std::printf("archive: %s (writing %llu bytes)\n", archive.c_str(), static_cast<unsigned long long>(size));
  klangbro::bench::ArchiveFixtureSummary summary;
  std::string error;
  if (!klangbro::bench::write_archive_fixture(archive, {size, true, 1}, summary, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::printf("  %llu open containers, %llu false candidates\n", static_cast<unsigned long long>(summary.containers),
              static_cast<unsigned long long>(summary.false_candidates));
  return true;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void bench_scan(const fs::path& archive, double megabytes) {
  std::size_t found = 0;
  const Pair best = best_of_turns(
      RUNS, [&] { found = klangbro::scan_archive_file(files, archive).value().containers.size(); },
      [&] { shell("cat " + quoted(archive) + " > /dev/null"); });
  const double scan = best.first;
  const double cat = best.second;
  const double ratio = (megabytes / scan) / (megabytes / cat);
  std::printf("scan_archive_file:    %8.0f MB/s  (%zu containers)\n", megabytes / scan, found);
  std::printf("cat > /dev/null:      %8.0f MB/s\n", megabytes / cat);
  std::printf("scan / cat:           %8.2f   target >= %.1f: %s\n", ratio, TARGET_SCAN_VS_CAT,
              verdict(ratio >= TARGET_SCAN_VS_CAT));
}

// Each crafted shape against the synthetic archive, taking turns.
void bench_memory(const fs::path& self, const fs::path& archive, const std::string& label, double target_mib);

// The crafted shapes, and the overlapping containers that every scan must list.
std::vector<std::string> shapes_to_bench() {
  std::vector<std::string> shapes = klangbro::test::crafted_shapes();
  shapes.emplace_back(klangbro::bench::OVERLAPPING_TABLES);
  return shapes;
}

void bench_crafted(const fs::path& self, const fs::path& synthetic, std::uint64_t size, double megabytes) {
  for (const std::string& shape : shapes_to_bench()) {
    fs::path crafted = synthetic;
    crafted.replace_filename(synthetic.stem().string() + "-" + shape + ".rpf");
    std::error_code ignored;
    if (fs::file_size(crafted, ignored) != size / 512 * 512 &&
        !klangbro::bench::write_crafted_archive(crafted, shape, size)) {
      std::fprintf(stderr, "cannot write %s\n", crafted.c_str());
      continue;
    }
    shell("cat " + quoted(crafted) + " > /dev/null");
    std::size_t found = 0;
    const Pair best = best_of_turns(
        RUNS, [&] { found = klangbro::scan_archive_file(files, crafted).value().containers.size(); },
        [&] { (void)klangbro::scan_archive_file(files, synthetic).value(); });
    const double ratio = best.second / best.first;
    std::printf(
        "crafted %-17s %8.0f MB/s  (%zu containers); synthetic %.0f MB/s; crafted / synthetic %.2f   "
        "target >= %.2f: %s\n",
        (shape + ":").c_str(), megabytes / best.first, found, megabytes / best.second, ratio,
        TARGET_CRAFTED_VS_SYNTHETIC, verdict(ratio >= TARGET_CRAFTED_VS_SYNTHETIC));
    // Overlapping containers are listed with their ids, which may take as much room as the file's bytes.
    const bool listed = shape == klangbro::bench::OVERLAPPING_TABLES;
    bench_memory(self, crafted, "  its peak memory:  ",
                 TARGET_PEAK_MIB + (listed ? TARGET_PEAK_PER_LISTED_MIB * megabytes * 1e6 / (1 << 20) : 0));
  }
}

void bench_memory(const fs::path& self, const fs::path& archive, const std::string& label, double target_mib) {
  long before = 0, after = 0;
  std::size_t found = 0;
  const std::string line = first_line_of(quoted(self) + " --child " + quoted(archive));
  if (std::sscanf(line.c_str(), "%ld %ld %zu", &before, &after, &found) != 3) {
    std::printf("%s the child scan failed (%s)\n", label.c_str(), line.c_str());
    return;
  }
  const double peak_mib = after / 1024.0;
  std::printf("%s %8.1f MiB  (%.1f MiB before the scan, +%.1f MiB by it)  target < %.0f: %s\n", label.c_str(), peak_mib,
              before / 1024.0, (after - before) / 1024.0, target_mib, verdict(peak_mib < target_mib));
}

void bench_sha(const fs::path& archive, double megabytes) {
  std::string ours, theirs;
  const Pair best = best_of_turns(
      RUNS, [&] { ours = klangbro::platform::sha256_file_hex(archive).value_or(""); },
      [&] { theirs = first_line_of("openssl dgst -sha256 -r " + quoted(archive)).substr(0, 64); });
  const double mine = best.first;
  const double openssl = best.second;
  const double ratio = openssl / mine;
  std::printf("sha256_file_hex:      %8.0f MB/s\n", megabytes / mine);
  std::printf("openssl dgst -sha256: %8.0f MB/s\n", megabytes / openssl);
  std::printf("sha256 / openssl:     %8.2f   target >= %.1f: %s  (digests %s)\n", ratio, TARGET_SHA_VS_OPENSSL,
              verdict(ratio >= TARGET_SHA_VS_OPENSSL), ours == theirs ? "agree" : "DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return child_scan(argv[2]);

  const std::string size_text = argc > 1 ? argv[1] : "1G";
  const std::uint64_t size = parse_size(size_text);
  if (size == 0) {
    std::fprintf(stderr, "usage: %s [size] [path]\n", argv[0]);
    return 2;
  }
  const fs::path archive =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("klangbro-scan-bench-" + size_text + ".rpf");
  if (!ensure_archive(archive, size)) return 1;
  shell("cat " + quoted(archive) + " > /dev/null");  // into the page cache

  const double megabytes = static_cast<double>(size) / 1e6;
  std::printf("best of %d runs, MB = 10^6 bytes\n", RUNS);
  bench_scan(archive, megabytes);
  const fs::path self = fs::read_symlink("/proc/self/exe");
  bench_crafted(self, archive, size, megabytes);
  bench_memory(self, archive, "peak resident memory:", TARGET_PEAK_MIB);
  klangbro::platform::prepare_hashing();  // as the program does at start: the hash with its reading thread
  bench_sha(archive, megabytes);
  return 0;
}
