// Removing and moving files.
#include <cstdio>
#include <unistd.h>

#include "platform/files.h"
#include "platform/posix/descriptor.h"

namespace klangbro::platform {

// unlink needs only the right to write the folder, so a read-only file goes like any other.
SysResult<void> remove_file(const path& file) {
  if (::unlink(file.c_str()) != 0) return posix::errno_error();
  return {};
}

SysResult<void> move_replace(const path& from, const path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return posix::errno_error();
  // Without this a power cut soon after could bring back the old name: an original copy still under its
  // temporary name, which the next write would take for a leftover.
  posix::sync_parent_folder(to);
  return {};
}

}  // namespace klangbro::platform
