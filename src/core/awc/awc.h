#pragma once
// Reading an AWC container's header and chunk table; no audio is decoded.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/base/errors.h"

namespace klangbro {

struct AwcFormat {
  std::uint32_t samples = 0;
  std::uint16_t sample_rate = 0;
  bool operator==(const AwcFormat&) const = default;
};

struct AwcHeader {
  std::vector<std::uint32_t> stream_ids;  // 29-bit ids, header order
  std::vector<AwcFormat> formats;         // format chunks, descriptor order
  std::uint64_t declared_length = 0;      // where the last-ending chunk ends
};

// Random access to the bytes of a container: fills the buffer from position, true when it could.
using AwcByteReader = std::function<bool(std::uint64_t position, std::span<std::byte> buffer)>;

inline constexpr std::uint32_t AWC_MAX_STREAMS = 100000;
inline constexpr std::uint64_t AWC_HEADER_BYTES = 16;
inline constexpr std::uint64_t AWC_MAX_CHUNKS_PER_STREAM = 7;  // three bits of the stream info word
// The farthest the tables of a container can reach from its first byte: header, the skipped 2-byte entries,
// every stream info word and the most chunk descriptors they can announce.
inline constexpr std::uint64_t AWC_MAX_TABLE_REACH =
    AWC_HEADER_BYTES + AWC_MAX_STREAMS * (2 + 4 + 8 * AWC_MAX_CHUNKS_PER_STREAM);

// The fixed 16 bytes that passed their checks: magic, version 1, a stream count from 1 to AWC_MAX_STREAMS.
struct AwcFixedHeader {
  std::uint16_t flags = 0;
  std::uint32_t streams = 0;
  // Where the stream info words begin: after the header and, with flags bit 0, one 2-byte entry per stream.
  std::uint64_t stream_words_at() const {
    return AWC_HEADER_BYTES + ((flags & 1) != 0 ? 2 * std::uint64_t{streams} : 0);
  }
};
std::optional<AwcFixedHeader> read_awc_fixed_header(const AwcByteReader& read, std::uint64_t available);

// What one stream info word and one chunk descriptor tell about the tables.
inline std::uint32_t awc_chunks_of_stream(std::uint32_t info_word) { return info_word >> 29; }
inline std::uint64_t awc_chunk_end(std::uint64_t descriptor) {
  return (descriptor & 0x0FFFFFFF) + ((descriptor >> 28) & 0x0FFFFFFF);
}
// A format chunk: its tag, and room for the sample count, loop point and sample rate read from it.
inline constexpr std::uint8_t AWC_FORMAT_TAG = 0xFA;
inline constexpr std::uint64_t AWC_FORMAT_MIN_SIZE = 24;
inline constexpr std::uint64_t AWC_FORMAT_READ_BYTES = 10;
inline bool awc_is_format_chunk(std::uint64_t descriptor) {
  return static_cast<std::uint8_t>(descriptor >> 56) == AWC_FORMAT_TAG &&
         ((descriptor >> 28) & 0x0FFFFFFF) >= AWC_FORMAT_MIN_SIZE;
}

// Parses a container of `available` bytes, reading through `read`; never reads at or past `available`.
std::optional<AwcHeader> parse_awc_header(const AwcByteReader& read, std::uint64_t available);
// The same over bytes in memory.
std::optional<AwcHeader> parse_awc_header(std::span<const std::byte> bytes);

// Seconds summed over formats (rate 0 adds nothing) and the first format's rate.
double awc_seconds(const AwcHeader& header);
std::optional<std::uint16_t> awc_first_rate(const AwcHeader& header);

// NOT_AWC (either message) unless the bytes are a container whose tables end exactly at their length.
Result<void> check_replacement(std::span<const std::byte> replacement);

}  // namespace klangbro
