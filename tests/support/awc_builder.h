#pragma once
// Builds AWC containers and archives in memory for tests. Header-only; the encoding is written out here
// independently of the reader so that tests compare the reader against a second, plain description.
//
//   auto awc = build_awc(AwcSpec().stream(TestStream(7).data(4000).format(48000, 48000)));
//   auto exact = awc_of_length(5000);            // tables end exactly at byte 5000
//   ArchiveBuilder archive(64 * 1024);           // zero filler
//   std::uint64_t at = archive.append(awc);      // next 512-byte boundary after what is there
//   archive.write_to(path);
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace klangbro::test {

inline constexpr std::uint8_t FORMAT_TAG = 0xFA;
inline constexpr std::uint8_t DATA_TAG = 0x55;
inline constexpr std::uint64_t FORMAT_CHUNK_BYTES = 24;
inline constexpr std::uint64_t BLOCK = 512;

struct TestFormat {
  std::uint32_t samples = 0;
  std::uint16_t sample_rate = 0;
};

// A chunk placed exactly where the test says; `format` values are written at its offset when set.
struct TestChunk {
  std::uint8_t tag = DATA_TAG;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::optional<TestFormat> format;
};

// One stream. Explicit `chunks` come first in the descriptor table; then, when asked for, a 24-byte format
// chunk and a data chunk of `data_bytes`, both laid out after the tables and after every earlier chunk.
// (Built with chained calls: GCC 12 warns about designated initialisers that leave members out.)
struct TestStream {
  explicit TestStream(std::uint32_t stream_id = 1) : id(stream_id) {}
  TestStream& data(std::uint64_t bytes) {
    data_bytes = bytes;
    return *this;
  }
  TestStream& format(std::uint32_t samples, std::uint16_t sample_rate) {
    format_chunk = TestFormat{samples, sample_rate};
    return *this;
  }
  TestStream& chunk(std::uint8_t tag, std::uint64_t offset, std::uint64_t size,
                    std::optional<TestFormat> contents = std::nullopt) {
    chunks.push_back(TestChunk{tag, offset, size, contents});
    return *this;
  }

  std::uint32_t id;
  std::uint64_t data_bytes = 0;
  std::optional<TestFormat> format_chunk;
  std::vector<TestChunk> chunks;
};

struct AwcSpec {
  AwcSpec& stream(TestStream s) {
    streams.push_back(std::move(s));
    return *this;
  }
  AwcSpec& with_stream_table() {
    stream_table = true;
    return *this;
  }
  AwcSpec& with_version(std::uint16_t v) {
    version = v;
    return *this;
  }

  std::vector<TestStream> streams;
  bool stream_table = false;  // flags bit 0: a 2-byte entry per stream after the 16-byte header
  std::uint16_t version = 1;
};

namespace detail {

inline void put_le(std::vector<std::byte>& out, std::uint64_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

inline std::uint64_t descriptor(const TestChunk& chunk) {
  return (chunk.offset & 0x0FFFFFFF) | ((chunk.size & 0x0FFFFFFF) << 28) |
         (static_cast<std::uint64_t>(chunk.tag) << 56);
}

inline std::uint64_t tables_end(const AwcSpec& spec, const std::vector<std::vector<TestChunk>>& chunks) {
  std::uint64_t end = 16 + (spec.stream_table ? 2 * spec.streams.size() : 0) + 4 * spec.streams.size();
  for (const auto& list : chunks) end += 8 * list.size();
  return end;
}

// Every stream's final chunk list, with the automatic chunks given their offsets.
inline std::vector<std::vector<TestChunk>> lay_out(const AwcSpec& spec) {
  std::vector<std::vector<TestChunk>> chunks;
  for (const auto& stream : spec.streams) {
    auto list = stream.chunks;
    if (stream.format_chunk) list.push_back({FORMAT_TAG, 0, FORMAT_CHUNK_BYTES, stream.format_chunk});
    if (stream.data_bytes > 0) list.push_back({DATA_TAG, 0, stream.data_bytes, std::nullopt});
    chunks.push_back(std::move(list));
  }
  std::uint64_t next = tables_end(spec, chunks);
  for (std::size_t s = 0; s < spec.streams.size(); ++s) {
    for (std::size_t c = spec.streams[s].chunks.size(); c < chunks[s].size(); ++c) {
      chunks[s][c].offset = next;
      next += chunks[s][c].size;
    }
  }
  return chunks;
}

}  // namespace detail

// The container's bytes: header, tables, chunk contents. Its size is the largest of the tables' end and every
// chunk's end, so with automatic chunks the declared length equals the size.
inline std::vector<std::byte> build_awc(const AwcSpec& spec) {
  const auto chunks = detail::lay_out(spec);
  std::uint64_t size = detail::tables_end(spec, chunks);
  for (const auto& list : chunks)
    for (const auto& chunk : list) size = std::max(size, chunk.offset + chunk.size);

  std::vector<std::byte> out(size, std::byte{0});
  for (std::uint64_t i = 0; i < size; ++i) out[i] = static_cast<std::byte>(0x80 | (i % 61));
  const char magic[] = "ADAT";
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::byte>(magic[i]);
  detail::put_le(out, 4, spec.version, 2);
  detail::put_le(out, 6, spec.stream_table ? 1 : 0, 2);
  detail::put_le(out, 8, spec.streams.size(), 4);
  detail::put_le(out, 12, 0, 4);

  std::uint64_t p = 16;
  if (spec.stream_table) {
    for (std::size_t s = 0; s < spec.streams.size(); ++s, p += 2) detail::put_le(out, p, s, 2);
  }
  for (std::size_t s = 0; s < spec.streams.size(); ++s, p += 4) {
    const std::uint64_t word = (spec.streams[s].id & 0x1FFFFFFF) | (std::uint64_t{chunks[s].size()} << 29);
    detail::put_le(out, p, word, 4);
  }
  for (const auto& list : chunks) {
    for (const auto& chunk : list) {
      detail::put_le(out, p, detail::descriptor(chunk), 8);
      p += 8;
    }
  }
  for (const auto& list : chunks) {
    for (const auto& chunk : list) {
      if (!chunk.format || chunk.offset + 10 > size) continue;
      detail::put_le(out, chunk.offset, chunk.format->samples, 4);
      detail::put_le(out, chunk.offset + 4, 0xFFFFFFFF, 4);  // loop point: none
      detail::put_le(out, chunk.offset + 8, chunk.format->sample_rate, 2);
    }
  }
  return out;
}

// One stream with one data chunk that ends exactly at `length` (at least 29 bytes).
inline std::vector<std::byte> awc_of_length(std::uint64_t length, std::uint32_t id = 1) {
  const std::uint64_t tables = 16 + 4 + 8;
  if (length <= tables) throw std::invalid_argument("awc_of_length: too short for the tables");
  return build_awc(AwcSpec().stream(TestStream(id).data(length - tables)));
}

// One stream with a format chunk (samples at rate) and a data chunk of `data_bytes`.
inline std::vector<std::byte> awc_with_sound(std::uint32_t id, std::uint32_t samples, std::uint16_t rate,
                                             std::uint64_t data_bytes = 1000) {
  return build_awc(AwcSpec().stream(TestStream(id).format(samples, rate).data(data_bytes)));
}

inline std::uint64_t round_up_block(std::uint64_t n) { return (n + BLOCK - 1) / BLOCK * BLOCK; }

// An archive: filler bytes with containers placed at chosen offsets.
class ArchiveBuilder {
 public:
  enum class Filler { Zero, Noise };

  explicit ArchiveBuilder(std::uint64_t length = 0, Filler filler = Filler::Zero, std::uint32_t seed = 12345)
      : filler_(filler), state_(seed | 1) {
    grow(length);
  }

  // Copies the container to `offset` (any offset: tests may misalign on purpose), growing the archive.
  ArchiveBuilder& place(std::uint64_t offset, std::span<const std::byte> container) {
    grow(offset + container.size());
    std::copy(container.begin(), container.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    end_of_last_ = std::max(end_of_last_, offset + container.size());
    return *this;
  }

  // Places the container at the first 512-byte boundary after everything placed so far, `gap_blocks` further
  // on; returns its offset.
  std::uint64_t append(std::span<const std::byte> container, std::uint64_t gap_blocks = 0) {
    const std::uint64_t offset = round_up_block(end_of_last_) + gap_blocks * BLOCK;
    place(offset, container);
    return offset;
  }

  // Grows (with filler) or cuts the archive to exactly `length` bytes.
  ArchiveBuilder& resize(std::uint64_t length) {
    if (length < bytes_.size()) bytes_.resize(length);
    grow(length);
    return *this;
  }

  const std::vector<std::byte>& bytes() const { return bytes_; }
  std::uint64_t size() const { return bytes_.size(); }

  void write_to(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (!out) throw std::runtime_error("ArchiveBuilder: cannot write " + file.string());
  }

 private:
  void grow(std::uint64_t length) {
    while (bytes_.size() < length) bytes_.push_back(filler_ == Filler::Zero ? std::byte{0} : next_noise());
  }

  std::byte next_noise() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::byte>(state_ & 0xFF);
  }

  std::vector<std::byte> bytes_;
  Filler filler_;
  std::uint32_t state_;
  std::uint64_t end_of_last_ = 0;
};

}  // namespace klangbro::test
