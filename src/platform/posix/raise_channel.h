#pragma once
// The channel through which a later start asks the running program to come to the front: a local stream
// socket in the abstract namespace (nothing on disk, gone with the process), named after the lock file.
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform::posix {

// Named after the lock file's device and inode, so every path that leads to the same lock file meets the
// same holder.
SysResult<std::string> raise_channel_name(int lock_fd);
SysResult<std::string> raise_channel_name(const path& lock_file);

// Answers raise requests on a thread of its own until destroyed.
class RaiseListener {
 public:
  static SysResult<std::unique_ptr<RaiseListener>> start(const std::string& name, RaiseRequested on_raise);
  ~RaiseListener();
  RaiseListener(const RaiseListener&) = delete;
  RaiseListener& operator=(const RaiseListener&) = delete;

 private:
  RaiseListener(Descriptor listening, Descriptor wake_read, Descriptor wake_write, RaiseRequested on_raise);
  void serve();
  void answer(int peer) const;

  Descriptor listening_;
  Descriptor wake_read_;
  Descriptor wake_write_;
  RaiseRequested on_raise_;
  std::thread thread_;
};

SysResult<void> send_raise_request(const std::string& name, std::string_view activation_token);

}  // namespace klangbro::platform::posix
