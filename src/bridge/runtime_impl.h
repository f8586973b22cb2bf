#pragma once
// What the runtime holds: an io_context served by worker threads, and a pool for blocking work.
#include <optional>
#include <thread>
#include <vector>

#include "bridge/asio.h"
#include "bridge/runtime.h"

namespace klangbro {

struct Runtime::Impl {
  asio::io_context io;
  // Keeps the worker threads running while no connection or task is waiting.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  std::vector<std::thread> workers;
  asio::thread_pool blocking;

  explicit Impl(unsigned blocking_threads) : blocking(blocking_threads) {}
};

}  // namespace klangbro
