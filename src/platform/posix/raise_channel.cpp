#include "platform/posix/raise_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/raise_request.h"

namespace klangbro::platform::posix {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto ANSWER_WAIT = std::chrono::seconds(3);
// A holder that has just taken the lock needs a moment before it listens.
constexpr auto CONNECT_WAIT = std::chrono::seconds(3);
constexpr auto CONNECT_RETRY = std::chrono::milliseconds(50);

std::string name_of(const struct stat& file) {
  return "klangbro-companion/instance/" + std::to_string(file.st_dev) + "/" + std::to_string(file.st_ino);
}

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// An abstract address: a zero byte, then the name; the length says where it ends.
SysResult<SocketAddress> abstract_address(const std::string& name) {
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof(result.address.sun_path)) return last_system_error(ENAMETOOLONG);
  std::memcpy(result.address.sun_path + 1, name.data(), name.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return result;
}

SysResult<Descriptor> local_socket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno_error();
  return Descriptor(fd);
}

// Anyone on the machine can reach an abstract socket: only the same user's programs are answered or asked.
bool peer_is_same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until a line feed, the limit, the end of the stream or the deadline, whichever comes first.
std::string read_line(int fd, std::size_t limit, Clock::time_point deadline) {
  std::string text;
  char buffer[128];
  while (text.size() < limit && !text.ends_with('\n')) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, milliseconds_left(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof(buffer), limit - text.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Never raises SIGPIPE when the other end has gone.
SysResult<void> send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

SysResult<Descriptor> connect_when_listening(const SocketAddress& address) {
  const auto deadline = Clock::now() + CONNECT_WAIT;
  for (;;) {
    auto fd = local_socket();
    if (!fd) return fd;
    if (::connect(fd->get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) return fd;
    if (errno != ECONNREFUSED || Clock::now() >= deadline) return errno_error();
    std::this_thread::sleep_for(CONNECT_RETRY);
  }
}

}  // namespace

SysResult<std::string> raise_channel_name(int lock_fd) {
  struct stat file {};
  if (::fstat(lock_fd, &file) != 0) return errno_error();
  return name_of(file);
}

SysResult<std::string> raise_channel_name(const path& lock_file) {
  struct stat file {};
  if (::stat(lock_file.c_str(), &file) != 0) return errno_error();
  return name_of(file);
}

SysResult<std::unique_ptr<RaiseListener>> RaiseListener::start(const std::string& name, RaiseRequested on_raise) {
  const auto address = abstract_address(name);
  if (!address) return std::unexpected(address.error());
  auto listening = local_socket();
  if (!listening) return std::unexpected(listening.error());
  if (::bind(listening->get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0 ||
      ::listen(listening->get(), 4) != 0) {
    return errno_error();
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return errno_error();
  return std::unique_ptr<RaiseListener>(
      new RaiseListener(std::move(*listening), Descriptor(wake[0]), Descriptor(wake[1]), std::move(on_raise)));
}

RaiseListener::RaiseListener(Descriptor listening, Descriptor wake_read, Descriptor wake_write, RaiseRequested on_raise)
    : listening_(std::move(listening)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)),
      on_raise_(std::move(on_raise)),
      thread_([this] { serve(); }) {}

RaiseListener::~RaiseListener() {
  const char stop = 0;
  while (::write(wake_write_.get(), &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void RaiseListener::serve() {
  for (;;) {
    pollfd ready[2] = {{listening_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready[1].revents != 0) return;
    if ((ready[0].revents & POLLIN) == 0) continue;
    Descriptor peer(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (peer.get() >= 0) answer(peer.get());
  }
}

void RaiseListener::answer(int peer) const {
  if (!peer_is_same_user(peer)) return;
  const auto token = parse_raise_request(read_line(peer, MAX_RAISE_REQUEST, Clock::now() + ANSWER_WAIT));
  if (!token) return;
  (void)send_all(peer, RAISE_ANSWER);
  on_raise_(*token);
}

SysResult<void> send_raise_request(const std::string& name, std::string_view activation_token) {
  const auto address = abstract_address(name);
  if (!address) return std::unexpected(address.error());
  auto fd = connect_when_listening(*address);
  if (!fd) return std::unexpected(fd.error());
  if (!peer_is_same_user(fd->get())) return last_system_error(EPERM);
  if (auto sent = send_all(fd->get(), raise_request(activation_token)); !sent) return sent;
  if (read_line(fd->get(), RAISE_ANSWER.size(), Clock::now() + ANSWER_WAIT) != RAISE_ANSWER) {
    return last_system_error(ETIMEDOUT);
  }
  return {};
}

}  // namespace klangbro::platform::posix
