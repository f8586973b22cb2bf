// The wall clock and the process id.
#include <time.h>
#include <unistd.h>

#include "platform/system.h"

namespace klangbro::platform {

std::uint64_t unix_seconds_now() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec);
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace klangbro::platform
