#pragma once
// Reading an AWC container's header and chunk table; no audio is decoded.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/errors.h"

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
