#include "platform/thread.h"

#include <pthread.h>

#include <cerrno>

namespace klangbro::platform {

namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

SysResult<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (const int failed = pthread_attr_init(&attributes); failed != 0) return last_system_error(failed);
  int failed = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  if (failed != 0) return last_system_error(failed);
  if (const int joined = pthread_join(thread, nullptr); joined != 0) return last_system_error(joined);
  return {};
}

}  // namespace klangbro::platform
