/*
 * Carries a request to come to the front from a later start of the program to the one holding the
 * instance lock, over a named pipe. Both sides derive the pipe's name from the identity of the
 * lock file, so they meet without other shared state. The holder's listener runs one thread that
 * takes a client, reads a line, answers it, calls on_raise and disconnects; the sender connects,
 * writes its request and waits for the answer. Reads, writes and the wait for a client are
 * overlapped calls that end in finish_io.
 */
#include "platform/windows/raise_pipe.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/raise_request.h"

namespace klangbro::platform::windows {

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD ANSWER_WAIT_MS = 3000;
// A holder that has just taken the lock needs a moment before it listens.
constexpr auto CONNECT_WAIT = std::chrono::seconds(3);
constexpr DWORD CONNECT_RETRY_MS = 50;
constexpr DWORD PIPE_BUFFER = 512;

// A deadline already past gives 0; casting the negative count would turn it into a very long wait.
DWORD milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Waits for an overlapped call to finish, for the stop event (when given) or for the time to run out; an
// unfinished call is cancelled before this returns, so the OVERLAPPED may go.
SysResult<DWORD> finish_io(HANDLE handle, OVERLAPPED& io, BOOL started, DWORD timeout_ms, HANDLE stop = nullptr) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return last_win32_error();
  const HANDLE events[2] = {io.hEvent, stop};
  // When both events are set the lower index is reported, so a finished call wins over the stop
  // event.
  const DWORD waited = ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, timeout_ms);
  DWORD bytes = 0;
  // After the cancel, GetOverlappedResult waits until the system has let go of the OVERLAPPED and
  // the buffer, which live on the callers' stacks.
  if (waited != WAIT_OBJECT_0) {
    ::CancelIoEx(handle, &io);
    ::GetOverlappedResult(handle, &io, &bytes, TRUE);
    return win32_error(waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED);
  }
  if (!::GetOverlappedResult(handle, &io, &bytes, FALSE)) return last_win32_error();
  return bytes;
}

// Made anew for each call, so the manual-reset event starts unset.
struct Overlapped {
  Overlapped() : event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) { io.hEvent = event.get(); }
  OVERLAPPED io{};
  Handle event;
};

// Each partial write gets the full ANSWER_WAIT_MS again, unlike read_line, whose deadline covers
// all its reads.
SysResult<void> write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    Overlapped call;
    const BOOL started = ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &call.io);
    const auto written = finish_io(handle, call.io, started, ANSWER_WAIT_MS);
    if (!written) return std::unexpected(written.error());
    if (*written == 0) return win32_error(ERROR_WRITE_FAULT);
    bytes.remove_prefix(*written);
  }
  return {};
}

// Reads until a line feed, the limit, the end of the stream or the deadline, whichever comes first.
std::string read_line(HANDLE handle, std::size_t limit, Clock::time_point deadline) {
  std::string text;
  char buffer[128];
  while (text.size() < limit && !text.ends_with('\n')) {
    Overlapped call;
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof(buffer), limit - text.size()));
    const BOOL started = ::ReadFile(handle, buffer, wanted, nullptr, &call.io);
    const auto got = finish_io(handle, call.io, started, milliseconds_left(deadline));
    if (!got || *got == 0) break;
    text.append(buffer, *got);
  }
  return text;
}

// Volume serial number and file index identify the file itself, so different spellings of its path
// lead to the same pipe. The name is 53 characters long, well within the buffer.
std::wstring name_of(const BY_HANDLE_FILE_INFORMATION& file) {
  wchar_t name[96];
  std::swprintf(name, sizeof(name) / sizeof(name[0]), L"\\\\.\\pipe\\klangbro-companion-%08lx-%08lx%08lx",
                static_cast<unsigned long>(file.dwVolumeSerialNumber), static_cast<unsigned long>(file.nFileIndexHigh),
                static_cast<unsigned long>(file.nFileIndexLow));
  return name;
}

SysResult<Handle> connect_when_listening(const std::wstring& name) {
  const auto deadline = Clock::now() + CONNECT_WAIT;
  for (;;) {
    Handle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr));
    if (pipe.valid()) return pipe;
    const DWORD failure = ::GetLastError();
    if (Clock::now() >= deadline) return win32_error(failure);
    // The single pipe instance is serving another client. A wait that succeeds reserves nothing,
    // so the loop tries to open it again.
    if (failure == ERROR_PIPE_BUSY) {
      ::WaitNamedPipeW(name.c_str(), milliseconds_left(deadline));
    } else if (failure == ERROR_FILE_NOT_FOUND) {
      ::Sleep(CONNECT_RETRY_MS);
    } else {
      return win32_error(failure);
    }
  }
}

}  // namespace

SysResult<std::wstring> raise_pipe_name(HANDLE lock_file) {
  BY_HANDLE_FILE_INFORMATION file{};
  if (!::GetFileInformationByHandle(lock_file, &file)) return last_win32_error();
  return name_of(file);
}

SysResult<std::wstring> raise_pipe_name(const path& lock_file) {
  // No access asked, only the file's identity: the holder's lock and sharing are not disturbed.
  Handle file(::CreateFileW(lock_file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_win32_error();
  return raise_pipe_name(file.get());
}

SysResult<std::unique_ptr<RaisePipeListener>> RaisePipeListener::start(const std::wstring& name,
                                                                       RaiseRequested on_raise) {
  // One instance, made once and reused for every client: the name is never free for another program to take.
  Handle pipe(::CreateNamedPipeW(name.c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 PIPE_BUFFER, PIPE_BUFFER, 0, nullptr));
  if (!pipe.valid()) return last_win32_error();
  Handle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop.valid()) return last_win32_error();
  return std::unique_ptr<RaisePipeListener>(
      new RaisePipeListener(std::move(pipe), std::move(stop), std::move(on_raise)));
}

// Members are initialised in the order of their declaration, so thread_ must stay declared after
// the others: serve() uses them at once.
RaisePipeListener::RaisePipeListener(Handle pipe, Handle stop, RaiseRequested on_raise)
    : pipe_(std::move(pipe)), stop_(std::move(stop)), on_raise_(std::move(on_raise)), thread_([this] { serve(); }) {}

// The stop event is only looked at while waiting for a client, so join() first lets a running
// answer and its on_raise finish. on_raise must not destroy the listener, since the thread would
// then join itself.
RaisePipeListener::~RaisePipeListener() {
  ::SetEvent(stop_.get());
  thread_.join();
}

void RaisePipeListener::serve() {
  while (wait_for_client()) {
    // The one instance can take its next client only after the disconnect that follows.
    answer_client();
    ::DisconnectNamedPipe(pipe_.get());
  }
}

bool RaisePipeListener::wait_for_client() {
  Overlapped call;
  if (::ConnectNamedPipe(pipe_.get(), &call.io)) return true;
  // The client arrived before ConnectNamedPipe was called, which counts as connected.
  if (::GetLastError() == ERROR_PIPE_CONNECTED) return true;
  return finish_io(pipe_.get(), call.io, FALSE, INFINITE, stop_.get()).has_value();
}

void RaisePipeListener::answer_client() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ANSWER_WAIT_MS);
  const auto token = parse_raise_request(read_line(pipe_.get(), MAX_RAISE_REQUEST, deadline));
  // A malformed request gets no answer; the disconnect ends the sender's read, and it reports
  // failure.
  if (!token) return;
  (void)write_all(pipe_.get(), RAISE_ANSWER);
  ::FlushFileBuffers(pipe_.get());
  // Called after the answer has been flushed, so a slow callback does not use up the sender's
  // waiting time.
  on_raise_(*token);
}

SysResult<void> send_raise_request(const std::wstring& name, std::string_view activation_token) {
  auto pipe = connect_when_listening(name);
  if (!pipe) return std::unexpected(pipe.error());
  // Only the foreground program may give the foreground away: this start has it, the holder has not.
  ULONG holder = 0;
  // Comes before the request is written, because the holder may act as soon as it has read it. If
  // the process id cannot be had, the request is still sent.
  if (::GetNamedPipeServerProcessId(pipe->get(), &holder)) ::AllowSetForegroundWindow(holder);
  if (auto sent = write_all(pipe->get(), raise_request(activation_token)); !sent) return sent;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ANSWER_WAIT_MS);
  // A late, cut off or different answer is reported as the same ERROR_TIMEOUT.
  if (read_line(pipe->get(), RAISE_ANSWER.size(), deadline) != RAISE_ANSWER) return win32_error(ERROR_TIMEOUT);
  return {};
}

}  // namespace klangbro::platform::windows
