#pragma once
// The channel through which a later start asks the running program to come to the front: a local named pipe
// named after the lock file, served by the holder on a thread of its own. The pipe's default security lets
// only the same user (and administrators) write to it.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/windows/win32.h"

namespace klangbro::platform::windows {

// Named after the lock file's volume and file index, so every path that leads to the same lock file meets
// the same holder.
SysResult<std::wstring> raise_pipe_name(HANDLE lock_file);
SysResult<std::wstring> raise_pipe_name(const path& lock_file);

// Answers raise requests until destroyed.
class RaisePipeListener {
 public:
  static SysResult<std::unique_ptr<RaisePipeListener>> start(const std::wstring& name, RaiseRequested on_raise);
  ~RaisePipeListener();
  RaisePipeListener(const RaisePipeListener&) = delete;
  RaisePipeListener& operator=(const RaisePipeListener&) = delete;

 private:
  RaisePipeListener(Handle pipe, Handle stop, RaiseRequested on_raise);
  void serve();
  bool wait_for_client();
  void answer_client();

  Handle pipe_;
  Handle stop_;
  RaiseRequested on_raise_;
  std::thread thread_;
};

// Connects (waiting a moment for a holder that is not listening yet), lets the holder take the foreground,
// sends the request and waits for the answer.
SysResult<void> send_raise_request(const std::wstring& name, std::string_view activation_token);

}  // namespace klangbro::platform::windows
