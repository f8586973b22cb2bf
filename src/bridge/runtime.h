#pragma once
// The asynchronous runtime: worker threads that serve the bridge's connections, and a pool for
// blocking work (writes, restores, deferred window commands). Asio stays inside the bridge's sources.
#include <functional>
#include <memory>

namespace klangbro {

class Runtime {
 public:
  Runtime(unsigned io_threads, unsigned blocking_threads);
  ~Runtime();  // stops the threads and waits for them
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs work on the pool for blocking work.
  void post_blocking(std::function<void()> work);

  struct Impl;  // defined in the bridge's own sources
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace klangbro
