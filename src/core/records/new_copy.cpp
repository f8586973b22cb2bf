/*
 * Makes a copy in stages, so that the final name appears only once the bytes are complete.
 * copy_to_new_name fills a temporary file, compares sizes and then renames it; after that file
 * exists, each failure passes through discard, which removes it. copy_failed turns the system
 * error into flags that let a caller tell a taken name or a full disk from other failures.
 */
#include "core/records/new_copy.h"

#include <string>
#include <system_error>

namespace klangbro {

namespace {

std::unexpected<NewCopyFailure> copy_failed(std::string_view step, const std::filesystem::path& file,
                                            const std::error_code& error) {
  return std::unexpected(NewCopyFailure{errors::io_at(step, file, error), error == std::errc::file_exists,
                                        error == std::errc::no_space_on_device});
}

}  // namespace

std::expected<void, NewCopyFailure> copy_to_new_name(platform::FileSystem& files, const std::filesystem::path& source,
                                                     const std::filesystem::path& destination) {
  const std::filesystem::path temp = temporary_name(destination);
  // A failure here returns without discard: if the temporary name was already taken, that file is
  // not ours to remove.
  if (auto copied = files.copy_file_new_flushed(source, temp); !copied) {
    return copy_failed("copying " + platform::path_text(source) + " to", temp, copied.error());
  }
  // From here on the temporary file is ours, and it goes whenever the copy cannot be completed.
  const auto discard = [&](std::unexpected<NewCopyFailure> failure) {
    (void)files.remove_file(temp);
    return failure;
  };
  auto source_stamp = files.file_stamp(source);
  if (!source_stamp) return discard(copy_failed("reading the size of", source, source_stamp.error()));
  auto copy_stamp = files.file_stamp(temp);
  if (!copy_stamp) return discard(copy_failed("reading the size of the copy", temp, copy_stamp.error()));
  if (copy_stamp->size != source_stamp->size) {
    return discard(std::unexpected(NewCopyFailure{
        errors::io_text("the copy of " + platform::path_text(source) + " came out " + std::to_string(copy_stamp->size) +
                        " bytes long, the file is " + std::to_string(source_stamp->size)),
        false, false}));
  }
  // A destination that appeared during the copy makes this fail with name_taken set instead of
  // being overwritten.
  if (auto moved = files.move_no_replace(temp, destination); !moved) {
    return discard(copy_failed("giving the finished copy its name", destination, moved.error()));
  }
  return {};
}

}  // namespace klangbro
