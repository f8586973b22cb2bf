// Secure random bytes from the system's preferred CNG generator.
#include "platform/windows/win32.h"  // windows.h comes before the other system headers

#include <algorithm>

#include <bcrypt.h>

#include "platform/system.h"

namespace klangbro::platform {

SysResult<void> random_bytes(std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    const ULONG now = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(buffer.data()), now, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    buffer = buffer.subspan(now);
  }
  return {};
}

}  // namespace klangbro::platform
