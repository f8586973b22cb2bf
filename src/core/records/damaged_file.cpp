/*
 * Copies a damaged file to the first free numbered name beside it, leaving the file itself where
 * it is.
 */
#include "core/records/damaged_file.h"

#include <string>

#include "core/records/new_copy.h"
#include "core/base/time_format.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

// Same-second copies of a damaged file are told apart by a number, as the dated backups are.
constexpr int DAMAGED_NAME_ATTEMPTS = 99;

// Numbers below 10 get a leading zero, so 7 ends the name in -07 and all numbers up to 99 have two
// digits.
std::filesystem::path damaged_copy_name(const std::filesystem::path& file, const std::string& stamp, int number) {
  std::filesystem::path name = file;
  name += ".damaged-" + stamp + "-" + (number < 10 ? "0" : "") + std::to_string(number);
  return name;
}

}  // namespace

Result<std::filesystem::path> set_aside_damaged_file(platform::FileSystem& files, const std::filesystem::path& file) {
  // The stamp is taken once, so the attempts differ only in their number even if the second
  // changes meanwhile.
  const std::string stamp = backup_stamp(platform::unix_seconds_now());
  for (int number = 1; number <= DAMAGED_NAME_ATTEMPTS; ++number) {
    const std::filesystem::path copy = damaged_copy_name(file, stamp, number);
    auto copied = copy_to_new_name(files, file, copy);
    if (copied) return copy;
    // Only a taken name leads to the next number; any other failure ends the search at once with
    // its own error.
    if (!copied.error().name_taken) return fail(copied.error().error);
  }
  return fail(errors::io_text("every name for keeping the damaged " + platform::path_text(file) + " is taken"));
}

}  // namespace klangbro
