#include "archive_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "support/awc_builder.h"

namespace klangbro::bench {

namespace {

constexpr std::uint64_t BLOCK = 512;
constexpr std::uint64_t PIECE_BYTES = 8 * 1024 * 1024;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull | 1) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::uint64_t between(std::uint64_t low, std::uint64_t high) { return low + next() % (high - low + 1); }

 private:
  std::uint64_t state_;
};

// A container shaped like the game's: many short streams (footsteps, impacts) or a few long ones (weapons).
std::vector<std::byte> random_container(Random& random) {
  test::AwcSpec spec;
  const bool many_short = random.between(0, 3) == 0;
  const std::uint64_t streams = many_short ? random.between(200, 800) : random.between(1, 24);
  const std::uint64_t stream_bytes = many_short ? random.between(512, 4096) : random.between(16 * 1024, 256 * 1024);
  for (std::uint64_t s = 0; s < streams; ++s) {
    spec.stream(test::TestStream(static_cast<std::uint32_t>(random.next() & 0x1FFFFFFF))
                    .format(static_cast<std::uint32_t>(stream_bytes * 2), 32000)
                    .data(stream_bytes));
  }
  return test::build_awc(spec);
}

// The magic and a header that fails a later check, as encrypted data could hold by chance.
std::vector<std::byte> false_candidate(Random& random) {
  auto bytes = test::awc_of_length(random.between(600, 4000));
  bytes[8] = std::byte{0};  // stream count 0
  return bytes;
}

struct Placed {
  std::uint64_t offset;
  std::vector<std::byte> bytes;
};

class FixtureWriter {
 public:
  FixtureWriter(const ArchiveFixtureOptions& options, ArchiveFixtureSummary& summary)
      : options_(options), summary_(summary), random_(options.seed) {
    plan_next(0);
  }

  // Fills one piece of the archive starting at `start`.
  void fill(std::uint64_t start, std::vector<std::byte>& piece) {
    fill_filler(piece);
    while (next_.offset < start + piece.size()) {
      copy_overlap(start, piece);
      if (next_.offset + next_.bytes.size() > start + piece.size()) break;  // continues in the next piece
      plan_next(next_.offset + next_.bytes.size());
    }
  }

 private:
  void plan_next(std::uint64_t end_of_last) {
    const std::uint64_t gap = random_.between(0, 1024) * BLOCK;  // up to 512 KiB of other entries
    const bool fake = random_.between(0, 9) == 0;
    next_.offset = (end_of_last + BLOCK - 1) / BLOCK * BLOCK + gap;
    next_.bytes = fake ? false_candidate(random_) : random_container(random_);
    if (next_.offset + next_.bytes.size() > options_.size) return;  // never written: nothing to count
    if (fake) {
      ++summary_.false_candidates;
    } else {
      ++summary_.containers;
      summary_.container_bytes += next_.bytes.size();
    }
  }

  void fill_filler(std::vector<std::byte>& piece) {
    if (!options_.noise_filler) {
      std::fill(piece.begin(), piece.end(), std::byte{0});
      return;
    }
    for (std::size_t i = 0; i < piece.size(); i += 8) {
      const std::uint64_t word = random_.next();
      std::memcpy(piece.data() + i, &word, std::min<std::size_t>(8, piece.size() - i));
    }
  }

  void copy_overlap(std::uint64_t start, std::vector<std::byte>& piece) {
    const std::uint64_t end = next_.offset + next_.bytes.size();
    if (end > options_.size) return;  // a container that would run past the end is left out
    const std::uint64_t from = std::max(start, next_.offset);
    const std::uint64_t to = std::min(start + piece.size(), end);
    std::memcpy(piece.data() + (from - start), next_.bytes.data() + (from - next_.offset), to - from);
  }

  const ArchiveFixtureOptions& options_;
  ArchiveFixtureSummary& summary_;
  Random random_;
  Placed next_;
};

}  // namespace

bool write_archive_fixture(const std::filesystem::path& file, const ArchiveFixtureOptions& options,
                           ArchiveFixtureSummary& summary, std::string& error) {
  summary = {};
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot create " + file.string();
    return false;
  }
  FixtureWriter writer(options, summary);
  std::vector<std::byte> piece;
  for (std::uint64_t start = 0; start < options.size; start += PIECE_BYTES) {
    piece.resize(std::min(PIECE_BYTES, options.size - start));
    writer.fill(start, piece);
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
  }
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

std::uint64_t parse_size(const std::string& text) {
  std::size_t used = 0;
  std::uint64_t number = 0;
  try {
    number = std::stoull(text, &used);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string suffix = text.substr(used);
  if (suffix.empty()) return number;
  if (suffix == "K" || suffix == "k") return number << 10;
  if (suffix == "M" || suffix == "m") return number << 20;
  if (suffix == "G" || suffix == "g") return number << 30;
  return 0;
}

}  // namespace klangbro::bench
