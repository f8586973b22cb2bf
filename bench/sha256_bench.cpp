// Prints how fast sha256_file_hex hashes a large file, next to `openssl dgst -sha256` on the same file.
// Usage: sha256_bench [megabytes] (default 256). Reports the best of five runs of each.
// On Windows there is no openssl beside it: sha256_bench --file FILE hashes a given file and prints the figure and
// the digest (bench/sha256_windows.sh sets that beside openssl on Linux, under Wine).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifndef _WIN32
void write_random_file(const fs::path& file, std::size_t megabytes) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < megabytes; ++i) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}
#endif

template <class Run>
double best_seconds(Run run) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

#ifndef _WIN32
std::string openssl_digest(const fs::path& file) {
  const std::string command = "openssl dgst -sha256 -r '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {};
  std::string digest = std::fgets(line, sizeof line, pipe) ? std::string(line).substr(0, 64) : "";
  ::pclose(pipe);
  return digest;
}
#endif

int hash_given_file(const fs::path& file) {
  std::string digest;
  const double seconds = best_seconds([&] { digest = klangbro::platform::sha256_file_hex(file).value_or(""); });
  std::error_code error;
  const double mib = static_cast<double>(fs::file_size(file, error)) / 1048576.0;
  std::printf("sha256_file_hex:      %8.1f MiB/s  %s\n", mib / seconds, digest.c_str());
  return digest.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--file") return hash_given_file(argv[2]);
#ifdef _WIN32
  std::fprintf(stderr, "usage: sha256_bench --file FILE\n");
  return 2;
#else
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const fs::path file =
      fs::temp_directory_path() / ("klangbro-sha256-bench-" + std::to_string(klangbro::platform::process_id()));
  write_random_file(file, megabytes);

  std::string ours, theirs;
  const double our_seconds = best_seconds([&] { ours = klangbro::platform::sha256_file_hex(file).value_or(""); });
  const double openssl_seconds = best_seconds([&] { theirs = openssl_digest(file); });
  fs::remove(file);

  const double mib = static_cast<double>(megabytes);
  std::printf("file: %zu MiB (in the page cache)\n", megabytes);
  std::printf("sha256_file_hex:      %8.1f MiB/s\n", mib / our_seconds);
  std::printf("openssl dgst -sha256: %8.1f MiB/s\n", mib / openssl_seconds);
  std::printf("ratio: %.2f  digests %s\n", openssl_seconds / our_seconds, ours == theirs ? "agree" : "DIFFER");
  return ours == theirs ? 0 : 1;
#endif
}
