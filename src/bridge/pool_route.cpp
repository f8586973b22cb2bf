#include "bridge/pool_route.h"

#include <exception>

namespace klangbro {
namespace {

Reply run_route_or_failure(BridgeState& bridge, const RouteCall& call, std::string_view body) {
  try {
    return run_route(bridge, call, body);
  } catch (const std::exception& failure) {
    return task_failure_reply(failure.what());
  }
}

}  // namespace

// One hand-over to the pool and one back, without the coroutine frames, work guards and executor copies that
// spawning a coroutine on the pool costs: at thousands of requests a second these were a visible share.
asio::awaitable<Reply> run_route_on_pool(BridgeState& bridge, asio::thread_pool& pool, const RouteCall& call,
                                         std::string_view body) {
  auto start_on_pool = [&](auto resume) {
    auto caller_work = asio::make_work_guard(asio::get_associated_executor(resume));
    asio::post(pool, [&, resume = std::move(resume), caller_work = std::move(caller_work)]() mutable {
      asio::post(caller_work.get_executor(),
                 [resume = std::move(resume), reply = run_route_or_failure(bridge, call, body)]() mutable {
                   std::move(resume)(std::move(reply));
                 });
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Reply)>(start_on_pool,
                                                                                      asio::use_awaitable);
}

}  // namespace klangbro
