// Removing and moving files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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

namespace {

// Errors with which renameat2 says "not here" (an old kernel, a file system without RENAME_NOREPLACE).
bool no_replace_refused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// link() fails with EEXIST when the name is taken, in one step, on file systems without RENAME_NOREPLACE.
SysResult<void> link_then_unlink(const path& from, const path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return posix::errno_error();
  (void)::unlink(from.c_str());
  return {};
}

}  // namespace

SysResult<void> move_no_replace(const path& from, const path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (!no_replace_refused(errno)) return posix::errno_error();
    if (auto linked = link_then_unlink(from, to); !linked) return linked;
  }
  posix::sync_parent_folder(to);
  return {};
}

}  // namespace klangbro::platform
