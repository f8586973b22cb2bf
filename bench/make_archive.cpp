// Writes a synthetic archive for trying the scan by hand.
// Usage: make_archive <size> <path> [--zeros] [--seed N]   (size in bytes, or with K, M or G; N from 1)
#include <cstdio>
#include <string>

#include "archive_fixture.h"

int main(int argc, char** argv) {
  using namespace klangbro::bench;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <size> <path> [--zeros] [--seed N]\n", argv[0]);
    return 2;
  }
  ArchiveFixtureOptions options;
  options.size = parse_size(argv[1]);
  if (options.size == 0) {
    std::fprintf(stderr, "not a size: %s\n", argv[1]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--zeros") {
      options.noise_filler = false;
    } else if (flag == "--seed" && i + 1 < argc && parse_size(argv[i + 1]) != 0) {
      options.seed = parse_size(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown option: %s\n", argv[i]);
      return 2;
    }
  }
  ArchiveFixtureSummary summary;
  std::string error;
  if (!write_archive_fixture(argv[2], options, summary, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes, %llu open containers (%llu bytes), %llu false candidates\n", argv[2],
              static_cast<unsigned long long>(options.size), static_cast<unsigned long long>(summary.containers),
              static_cast<unsigned long long>(summary.container_bytes),
              static_cast<unsigned long long>(summary.false_candidates));
  return 0;
}
