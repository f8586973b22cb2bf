#include "core/awc/boundary_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/awc/byte_reading.h"

namespace klangbro {

namespace {

// Tables this short are always read directly: cheaper than asking the index, and a bounded cost per boundary.
constexpr std::uint64_t DIRECT_WORDS = 16;
constexpr std::uint64_t DIRECT_DESCRIPTORS = 16;
// Longer tables are read directly too while the bytes so read stay within one per eight bytes of the file passed
// (containers found included): an honest archive, whose tables are small next to its sound data, seldom needs the
// index, which gives the same answers.
constexpr std::uint64_t FILE_BYTES_PER_DIRECT_BYTE = 8;

// Both read in pieces through one small buffer.
constexpr std::uint64_t DIRECT_PIECE = 4096;

std::optional<std::uint64_t> direct_chunks(const AwcByteReader& read, std::uint64_t position, std::uint64_t count) {
  std::array<std::byte, DIRECT_PIECE> words;  // filled before it is read
  std::uint64_t total = 0;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t piece = std::min(count - done, DIRECT_PIECE / 4);
    if (!read(position + 4 * done, std::span(words.data(), piece * 4))) return std::nullopt;
    for (std::uint64_t i = 0; i < piece; ++i) {
      total += awc_chunks_of_stream(load_le<std::uint32_t>(words.data() + 4 * i));
    }
    done += piece;
  }
  return total;
}

std::optional<std::uint64_t> direct_largest_end(const AwcByteReader& read, std::uint64_t position,
                                                std::uint64_t count) {
  std::array<std::byte, DIRECT_PIECE> descriptors;  // filled before it is read
  std::uint64_t best = 0;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t piece = std::min(count - done, DIRECT_PIECE / 8);
    if (!read(position + 8 * done, std::span(descriptors.data(), piece * 8))) return std::nullopt;
    for (std::uint64_t i = 0; i < piece; ++i)
      best = std::max(best, awc_chunk_end(load_le<std::uint64_t>(descriptors.data() + 8 * i)));
    done += piece;
  }
  return best;
}

}  // namespace

void BoundaryParser::set_length(std::uint64_t length) {
  length_ = length;
  index_.set_length(length);
}

std::optional<std::span<const std::byte>> BoundaryParser::piece_from(std::uint64_t start) {
  index_.forget_before(start);
  return index_.piece_bytes(start / AwcTableIndex::PIECE_BYTES);
}

bool BoundaryParser::read_directly(std::uint64_t count, std::uint64_t width, std::uint64_t free_count) {
  if (count <= free_count) return true;
  if (count * width > budget_) return false;
  budget_ -= count * width;
  return true;
}

bool BoundaryParser::add_format(std::uint64_t offset, std::uint64_t descriptor, FormatSummary& summary,
                                BoundaryFinding& finding) {
  std::array<std::byte, AWC_FORMAT_READ_BYTES> format;  // filled before it is read
  const std::uint64_t at = offset + (descriptor & 0x0FFFFFFF);
  finding.reach = std::max(finding.reach, at + format.size());
  if (!index_.read(at, format)) return false;
  const auto samples = load_le<std::uint32_t>(format.data());
  const auto rate = load_le<std::uint16_t>(format.data() + 8);
  if (!summary.sample_rate) summary.sample_rate = rate;
  if (rate != 0) summary.seconds += static_cast<double>(samples) / rate;
  --formats_budget_;
  return true;
}

std::optional<BoundaryParser::FormatSummary> BoundaryParser::formats_read_directly(const AwcByteReader& read,
                                                                                   std::uint64_t offset,
                                                                                   std::uint64_t position,
                                                                                   std::uint64_t count,
                                                                                   BoundaryFinding& finding) {
  std::array<std::byte, DIRECT_PIECE> descriptors;  // filled before it is read
  FormatSummary summary;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t piece = std::min(count - done, DIRECT_PIECE / 8);
    if (!read(position + 8 * done, std::span(descriptors.data(), piece * 8))) return std::nullopt;
    for (std::uint64_t i = 0; i < piece; ++i) {
      const auto word = load_le<std::uint64_t>(descriptors.data() + 8 * i);
      if (!awc_is_format_chunk(word)) continue;
      if (formats_budget_ == 0) return FormatSummary{};
      if (!add_format(offset, word, summary, finding)) return std::nullopt;
    }
    done += piece;
  }
  return summary;
}

std::optional<BoundaryParser::FormatSummary> BoundaryParser::formats_from_index(std::uint64_t offset,
                                                                                std::uint64_t position,
                                                                                std::uint64_t count,
                                                                                BoundaryFinding& finding) {
  FormatSummary summary;
  const std::uint64_t end = position + 8 * count;
  for (auto next = index_.next_format_chunk(position, end); next != end;
       next = index_.next_format_chunk(*next + 8, end)) {
    std::array<std::byte, 8> word;  // filled before it is read
    if (!next || !index_.read(*next, word)) return std::nullopt;
    if (formats_budget_ == 0) return FormatSummary{};
    if (!add_format(offset, load_le<std::uint64_t>(word.data()), summary, finding)) return std::nullopt;
  }
  return summary;
}

BoundaryFinding BoundaryParser::parse_at(std::uint64_t offset) {
  BoundaryFinding finding{std::nullopt, offset};
  if (offset > length_) return finding;
  if (offset > passed_) {
    budget_ += (offset - passed_) / FILE_BYTES_PER_DIRECT_BYTE;
    passed_ = offset;
  }
  const std::uint64_t available = length_ - offset;
  // One pointer captured, so that the function needs no memory of its own at every boundary.
  struct Candidate {
    const AwcByteReader& file;
    BoundaryFinding& finding;
    std::uint64_t offset;
  } candidate{read_, finding, offset};
  const AwcByteReader read = [at = &candidate](std::uint64_t position, std::span<std::byte> out) {
    at->finding.reach = std::max(at->finding.reach, at->offset + position + out.size());
    return at->file(at->offset + position, out);
  };
  const auto fixed = read_awc_fixed_header(read, available);
  if (!fixed) return finding;
  index_.forget_before(offset);

  // The same checks as the plain reader's, in an order that needs no table read whole: the stream info words fit,
  // they announce chunks, the descriptors fit, and every chunk ends within the file with at least one past 0.
  const std::uint64_t words_at = fixed->stream_words_at();
  const std::uint64_t streams = fixed->streams;
  if (!fits(words_at, streams, 4, available)) return finding;
  const std::uint64_t descriptors_at = words_at + 4 * streams;
  finding.reach = std::max(finding.reach, offset + descriptors_at);
  const auto chunks = read_directly(streams, 4, DIRECT_WORDS) ? direct_chunks(read, words_at, streams)
                                                              : index_.chunks_announced(offset + words_at, streams);
  if (!chunks || *chunks == 0 || !fits(descriptors_at, *chunks, 8, available)) return finding;
  finding.reach = std::max(finding.reach, offset + descriptors_at + 8 * *chunks);
  const bool descriptors_directly = read_directly(*chunks, 8, DIRECT_DESCRIPTORS);
  const auto largest_end = descriptors_directly ? direct_largest_end(read, descriptors_at, *chunks)
                                                : index_.largest_chunk_end(offset + descriptors_at, *chunks);
  if (!largest_end || *largest_end == 0 || *largest_end > available) return finding;
  // Accepted by its tables. Its direct reading is not given back: containers at successive boundaries can share
  // most of their tables, and the ids are no longer read here to pay for it. Its format chunks are found where
  // its descriptors were read: the same descriptors again, or the index's marks, which skip the rest of a
  // table that other containers share.
  FormatSummary formats;
  if (formats_budget_ > 0) {
    const auto found = descriptors_directly ? formats_read_directly(read, offset, descriptors_at, *chunks, finding)
                                            : formats_from_index(offset, offset + descriptors_at, *chunks, finding);
    if (!found) return finding;
    formats = *found;
  }
  finding.container = BoundaryContainer{*largest_end, offset + words_at, static_cast<std::uint32_t>(streams),
                                        formats.seconds, formats.sample_rate};
  return finding;
}

}  // namespace klangbro
