#pragma once
// Running work on a thread of its own with a stack of a chosen size.
#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace klangbro::platform {

// Runs work on a new thread with a stack of stack_bytes and waits for it to end. Fails, without running
// the work, when the thread cannot be created.
SysResult<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace klangbro::platform
