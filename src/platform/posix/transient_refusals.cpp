// POSIX systems never refuse a move, a delete or an open because another process has the file open.
#include "platform/patient_files.h"

namespace klangbro::platform {

bool is_transient_refusal(const std::error_code&) { return false; }

}  // namespace klangbro::platform
