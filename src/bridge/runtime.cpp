/*
 * Starts the connection threads and the blocking pool together and ends them in order: the
 * connection threads are joined first, then the pool is stopped and joined.
 */
#include "bridge/runtime.h"

#include <algorithm>

#include "bridge/runtime_impl.h"

namespace klangbro {

Runtime::Runtime(unsigned io_threads, unsigned blocking_threads)
    : impl_(std::make_unique<Impl>(std::max(1u, blocking_threads))) {
  // Must precede the threads: run returns at once when the context has no work.
  impl_->keep_running.emplace(asio::make_work_guard(impl_->io));
  // A count of zero is raised to one, so something always serves the context.
  const unsigned count = std::max(1u, io_threads);
  for (unsigned i = 0; i < count; ++i) {
    impl_->workers.emplace_back([this] { impl_->io.run(); });
  }
}

Runtime::~Runtime() {
  impl_->keep_running.reset();
  impl_->io.stop();
  for (auto& worker : impl_->workers) worker.join();
  // Work already running on the pool finishes; nothing queued behind it starts.
  impl_->blocking.stop();
  impl_->blocking.join();
}

void Runtime::post_blocking(std::function<void()> work) { asio::post(impl_->blocking, std::move(work)); }

}  // namespace klangbro
