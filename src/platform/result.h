#pragma once
// Operating-system failures travel as std::error_code values; the core turns them into its own failure type.
#include <expected>
#include <system_error>

namespace klangbro::platform {

template <class T>
using SysResult = std::expected<T, std::error_code>;

inline std::unexpected<std::error_code> last_system_error(int errno_value) {
  return std::unexpected(std::error_code(errno_value, std::system_category()));
}

}  // namespace klangbro::platform
