#include "core/awc/awc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "core/awc/byte_reading.h"

namespace klangbro {

namespace {

constexpr std::array<std::byte, 4> MAGIC{std::byte{'A'}, std::byte{'D'}, std::byte{'A'}, std::byte{'T'}};
constexpr std::uint32_t MAX_STREAMS = AWC_MAX_STREAMS;
constexpr std::uint64_t HEADER_BYTES = AWC_HEADER_BYTES;
constexpr std::uint64_t FORMAT_READ_BYTES = AWC_FORMAT_READ_BYTES;  // sample count, loop point, sample rate
// Descriptors are fetched in batches so that a huge table never needs one huge buffer.
constexpr std::uint64_t DESCRIPTOR_BATCH = 4096;

struct Descriptor {
  std::uint64_t offset;
  std::uint64_t size;
};

Descriptor decode_descriptor(std::uint64_t word) { return {word & 0x0FFFFFFF, (word >> 28) & 0x0FFFFFFF}; }

struct StreamTable {
  std::vector<std::uint32_t> ids;
  std::uint64_t total_chunks = 0;
  std::uint64_t end = 0;  // first byte after the stream info words
};

std::optional<StreamTable> read_stream_table(const AwcByteReader& read, std::uint64_t available, std::uint64_t position,
                                             std::uint32_t streams) {
  if (!fits(position, streams, 4, available)) return std::nullopt;
  std::vector<std::byte> words(std::size_t{streams} * 4);
  if (!read(position, words)) return std::nullopt;
  StreamTable table;
  table.ids.reserve(streams);
  for (std::uint32_t s = 0; s < streams; ++s) {
    const auto word = load_le<std::uint32_t>(words.data() + std::size_t{s} * 4);
    table.ids.push_back(word & 0x1FFFFFFF);
    table.total_chunks += word >> 29;
  }
  table.end = position + std::uint64_t{streams} * 4;
  return table;
}

struct ChunkSummary {
  std::uint64_t largest_end = 0;
  std::vector<std::uint64_t> format_offsets;  // descriptor order
};

// Chunks must end within `chunk_limit`; the descriptors themselves within `available`.
std::optional<ChunkSummary> read_chunk_table(const AwcByteReader& read, std::uint64_t available,
                                             std::uint64_t chunk_limit, std::uint64_t position, std::uint64_t chunks) {
  if (!fits(position, chunks, 8, available)) return std::nullopt;
  ChunkSummary summary;
  std::vector<std::byte> batch(std::min(chunks, DESCRIPTOR_BATCH) * 8);
  for (std::uint64_t done = 0; done < chunks;) {
    const std::uint64_t count = std::min(chunks - done, DESCRIPTOR_BATCH);
    const std::span<std::byte> part(batch.data(), count * 8);
    if (!read(position + done * 8, part)) return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t word = load_le<std::uint64_t>(part.data() + i * 8);
      const Descriptor chunk = decode_descriptor(word);
      const std::uint64_t end = chunk.offset + chunk.size;
      if (end > chunk_limit) return std::nullopt;
      summary.largest_end = std::max(summary.largest_end, end);
      if (awc_is_format_chunk(word)) summary.format_offsets.push_back(chunk.offset);
    }
    done += count;
  }
  return summary;
}

std::optional<std::vector<AwcFormat>> read_formats(const AwcByteReader& read,
                                                   const std::vector<std::uint64_t>& offsets) {
  std::vector<AwcFormat> formats;
  formats.reserve(offsets.size());
  std::array<std::byte, FORMAT_READ_BYTES> bytes{};
  for (const std::uint64_t offset : offsets) {
    if (!read(offset, bytes)) return std::nullopt;
    formats.push_back({load_le<std::uint32_t>(bytes.data()), load_le<std::uint16_t>(bytes.data() + 8)});
  }
  return formats;
}

struct Tables {
  StreamTable streams;
  ChunkSummary chunks;
};

std::optional<Tables> read_tables(const AwcByteReader& read, std::uint64_t available, std::uint64_t chunk_limit) {
  const auto fixed = read_awc_fixed_header(read, available);
  if (!fixed) return std::nullopt;
  auto streams = read_stream_table(read, available, fixed->stream_words_at(), fixed->streams);
  if (!streams) return std::nullopt;
  auto chunks = read_chunk_table(read, available, chunk_limit, streams->end, streams->total_chunks);
  if (!chunks || chunks->largest_end == 0) return std::nullopt;
  return Tables{std::move(*streams), std::move(*chunks)};
}

AwcByteReader memory_reader(std::span<const std::byte> bytes) {
  return [bytes](std::uint64_t position, std::span<std::byte> buffer) {
    if (position > bytes.size() || buffer.size() > bytes.size() - position) return false;
    if (!buffer.empty()) std::memcpy(buffer.data(), bytes.data() + position, buffer.size());
    return true;
  };
}

// Where the tables of bytes that are cut short say the container ends: tables complete, chunks past the end.
std::optional<std::uint64_t> length_claimed_by_cut_container(std::span<const std::byte> bytes) {
  const auto tables = read_tables(memory_reader(bytes), bytes.size(), std::numeric_limits<std::uint64_t>::max());
  if (!tables || tables->chunks.largest_end <= bytes.size()) return std::nullopt;
  return tables->chunks.largest_end;
}

}  // namespace

// Magic, version 1 and a stream count within bounds, checked in that order.
std::optional<AwcFixedHeader> read_awc_fixed_header(const AwcByteReader& read, std::uint64_t available) {
  std::array<std::byte, HEADER_BYTES> bytes{};
  const std::span<std::byte> head(bytes.data(), std::min<std::uint64_t>(available, HEADER_BYTES));
  if (available < 4 || !read(0, head)) return std::nullopt;
  if (!std::equal(MAGIC.begin(), MAGIC.end(), head.begin())) return std::nullopt;
  if (available < 6 || load_le<std::uint16_t>(head.data() + 4) != 1) return std::nullopt;
  if (available < 12) return std::nullopt;
  const auto streams = load_le<std::uint32_t>(head.data() + 8);
  if (streams < 1 || streams > MAX_STREAMS) return std::nullopt;
  return AwcFixedHeader{load_le<std::uint16_t>(head.data() + 6), streams};
}

std::optional<AwcHeader> parse_awc_header(const AwcByteReader& read, std::uint64_t available) {
  auto tables = read_tables(read, available, available);
  if (!tables) return std::nullopt;
  auto formats = read_formats(read, tables->chunks.format_offsets);
  if (!formats) return std::nullopt;
  return AwcHeader{std::move(tables->streams.ids), std::move(*formats), tables->chunks.largest_end};
}

std::optional<AwcHeader> parse_awc_header(std::span<const std::byte> bytes) {
  return parse_awc_header(memory_reader(bytes), bytes.size());
}

double awc_seconds(const AwcHeader& header) {
  double seconds = 0;
  for (const AwcFormat& format : header.formats) {
    if (format.sample_rate != 0) seconds += static_cast<double>(format.samples) / format.sample_rate;
  }
  return seconds;
}

std::optional<std::uint16_t> awc_first_rate(const AwcHeader& header) {
  if (header.formats.empty()) return std::nullopt;
  return header.formats.front().sample_rate;
}

Result<void> check_replacement(std::span<const std::byte> replacement) {
  const auto header = parse_awc_header(replacement);
  if (!header) {
    // A container cut short is still told apart from bytes that are no container at all: the sender learns
    // how long its own tables say it should be.
    if (const auto claimed = length_claimed_by_cut_container(replacement)) {
      return fail(errors::not_awc_size(*claimed, replacement.size()));
    }
    return fail(errors::not_awc());
  }
  if (header->declared_length != replacement.size()) {
    return fail(errors::not_awc_size(header->declared_length, replacement.size()));
  }
  return {};
}

}  // namespace klangbro
