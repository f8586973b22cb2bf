/*
 * Ending requests are not tracked here, so callers always see none.
 */
#include "platform/end_request.h"

namespace klangbro::platform {

void remember_end_requests() {}

bool end_was_requested() { return false; }

}  // namespace klangbro::platform
