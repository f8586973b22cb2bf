#include "platform/thread.h"

#include <process.h>

#include "platform/windows/win32.h"

namespace klangbro::platform {
namespace {

unsigned __stdcall run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

}  // namespace

SysResult<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  // _beginthreadex sets up the C runtime for the thread, which CreateThread alone does not.
  const auto started = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_work, &work,
                                        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (started == 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  windows::Handle thread(reinterpret_cast<HANDLE>(started));
  if (::WaitForSingleObject(thread.get(), INFINITE) != WAIT_OBJECT_0) return windows::last_win32_error();
  return {};
}

}  // namespace klangbro::platform
