// What only the POSIX lock can show: the kernel's release of a killed holder, no inheritance by started
// programs, paths through links, and the refusal of other users.
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/posix/raise_channel.h"
#include "platform/scratch_folder.h"

extern char** environ;

namespace klangbro::platform {
namespace {

using namespace std::chrono_literals;

bool lock_is_free(const path& folder) {
  auto taken = InstanceLock::take(folder);
  return taken.has_value() && taken->has_value();
}

TEST(InstanceLockPosix, TheSystemReleasesTheLockOfAKilledHolder) {
  test::ScratchFolder scratch;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto taken = InstanceLock::take(scratch.path());
    const char held = taken && *taken ? 'y' : 'n';
    (void)::write(ready[1], &held, 1);
    ::alarm(60);  // never outlives a failed test
    for (;;) ::pause();
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_FALSE(lock_is_free(scratch.path()));

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock_is_free(scratch.path()));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceLockPosix, AProgramStartedByTheHolderDoesNotKeepTheLock) {
  test::ScratchFolder scratch;
  auto lock = InstanceLock::take(scratch.path());
  ASSERT_TRUE(lock && *lock);
  pid_t child = 0;
  char sleep_program[] = "/bin/sleep";
  char seconds[] = "30";
  char* arguments[] = {sleep_program, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&child, sleep_program, nullptr, nullptr, arguments, environ), 0);

  lock->reset();
  EXPECT_TRUE(lock_is_free(scratch.path())) << "the started program inherited the lock";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(InstanceLockPosix, AnotherPathToTheSameFolderMeetsTheSameHolder) {
  test::ScratchFolder scratch;
  std::filesystem::create_directories(scratch / "real");
  std::filesystem::create_directory_symlink(scratch / "real", scratch / "link");
  auto lock = InstanceLock::take(scratch / "real");
  ASSERT_TRUE(lock && *lock);
  std::atomic<bool> raised = false;
  ASSERT_TRUE((*lock)->listen_for_raise([&raised](const std::string&) { raised = true; }).has_value());

  EXPECT_FALSE(lock_is_free(scratch / "link"));
  EXPECT_TRUE(ask_lock_holder_to_raise(scratch / "link", "").has_value());
  for (int i = 0; i < 100 && !raised; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(raised);
}

// Anyone on the machine can reach the holder's socket: a request from another user gets no answer and
// raises nothing. Needs root to become another user.
TEST(InstanceLockPosix, ARequestFromAnotherUserIsNotAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  test::ScratchFolder scratch;
  auto lock = InstanceLock::take(scratch.path());
  ASSERT_TRUE(lock && *lock);
  std::atomic<bool> raised = false;
  ASSERT_TRUE((*lock)->listen_for_raise([&raised](const std::string&) { raised = true; }).has_value());
  const auto name = posix::raise_channel_name(scratch / std::string(INSTANCE_LOCK_FILE_NAME));
  ASSERT_TRUE(name.has_value());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name->data(), name->size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name->size());

  const pid_t stranger = ::fork();
  ASSERT_GE(stranger, 0);
  if (stranger == 0) {
    // Only system calls from here on: the parent has other threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) ::_exit(11);
    // The holder may hang up before the request is even sent: that is a refusal too.
    const char request[] = "raise \n";
    if (::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL) < 0) ::_exit(0);
    char answer[8];
    ::_exit(::recv(fd, answer, sizeof(answer), 0) > 0 ? 13 : 0);
  }
  int status = 0;
  ::waitpid(stranger, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10/11: could not try; 13: the stranger got an answer";
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(raised);
}

}  // namespace
}  // namespace klangbro::platform
#endif
