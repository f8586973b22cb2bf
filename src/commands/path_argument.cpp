/*
 * Picks the folder from what the path is on disk, using error codes instead of exceptions for the
 * standard library's file queries.
 */
#include "commands/path_argument.h"

#include <system_error>

#include "platform/files.h"

namespace klangbro {

std::filesystem::path folder_to_reveal(const std::filesystem::path& target) {
  std::error_code failed;
  std::filesystem::path folder = target;
  // A path that does not exist is kept whole, not cut to its parent.
  if (platform::exists(target) && !std::filesystem::is_directory(target, failed)) folder = target.parent_path();
  if (folder.empty() || folder.is_absolute()) return folder;
  std::filesystem::path absolute = std::filesystem::absolute(folder, failed);
  return failed ? folder : absolute;
}

}  // namespace klangbro
