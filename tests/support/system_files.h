#pragma once
// The system's file system, for tests that call the core's file operations directly.
#include <memory>

#include "platform/file_system.h"

namespace klangbro::test {

inline platform::FileSystem& system_files() {
  static platform::SystemFileSystem files;
  return files;
}

inline std::shared_ptr<platform::FileSystem> new_system_files() {
  return std::make_shared<platform::SystemFileSystem>();
}

}  // namespace klangbro::test
