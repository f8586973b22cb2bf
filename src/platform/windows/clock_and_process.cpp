// The wall clock and the process id.
#include "platform/system.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {

std::uint64_t unix_seconds_now() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return windows::unix_nanoseconds(now) / 1'000'000'000ULL;
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

}  // namespace klangbro::platform
