// Secure random bytes from OpenSSL's generator, which the kernel seeds.
#include <algorithm>
#include <climits>

#include <openssl/rand.h>

#include "platform/system.h"

namespace klangbro::platform {

SysResult<void> random_bytes(std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    const std::size_t now = std::min<std::size_t>(buffer.size(), INT_MAX);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(now)) != 1)
      return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    buffer = buffer.subspan(now);
  }
  return {};
}

}  // namespace klangbro::platform
