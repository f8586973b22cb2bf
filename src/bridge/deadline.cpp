#include "bridge/deadline.h"

namespace klangbro {

Deadline::Deadline(const asio::any_io_executor& executor, Clock::duration longest_sleep)
    : timer_(executor), longest_sleep_(longest_sleep) {}

asio::awaitable<bool> Deadline::watch() {
  beast::error_code ec;
  while (!stopped_) {
    const auto now = Clock::now();
    if (deadline_ <= now) co_return true;
    // Compared before adding, so that a deadline of "never" cannot overflow.
    timer_.expires_at(deadline_ - now < longest_sleep_ ? deadline_ : now + longest_sleep_);
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  co_return false;
}

void Deadline::stop() {
  stopped_ = true;
  timer_.cancel();
}

}  // namespace klangbro
