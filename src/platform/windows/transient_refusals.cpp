// Which refusals of Windows go away by themselves: another program (a virus scanner, the search indexer)
// holding the file for a moment without sharing it, or a file just closed that is not yet free again.
#include "platform/patient_files.h"
#include "platform/windows/win32.h"

namespace klangbro::platform {

bool is_transient_refusal(const std::error_code& error) {
  if (error.category() != windows::win32_category()) return false;
  const auto code = static_cast<DWORD>(error.value());
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

}  // namespace klangbro::platform
