#pragma once
// How long the bridge waits for a client, how many connections it keeps, and how large a pairing body may be.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace klangbro {

// A pairing body is a short JSON object; anything longer is refused before it is buffered.
inline constexpr std::uint64_t PAIR_BODY_LIMIT = 1024;
// A put back names at most one container by its stream ids: a short JSON object, even for many streams.
inline constexpr std::uint64_t PUT_BACK_BODY_LIMIT = 16 * 1024;

struct BridgeLimits {
  // From the first byte of a request to the end of its head.
  std::chrono::milliseconds head_timeout{10'000};
  // The longest pause between two pieces of a body, and of a reply being taken by the client.
  std::chrono::milliseconds body_inactivity{30'000};
  // A connection waiting for its next request (or its first) is closed after this.
  std::chrono::milliseconds idle_timeout{60'000};
  // At this many open connections a new one makes room by closing the oldest idle one.
  std::size_t max_connections = 256;
};

}  // namespace klangbro
