/*
 * Moves record text between disk and memory without looking at its meaning, which is left to the
 * callers' parsers.
 */
#include "core/records/record_file.h"

#include <system_error>

#include "core/records/atomic_file.h"

namespace klangbro {

Result<std::optional<std::string>> read_record_text(platform::FileSystem& files, const std::filesystem::path& file,
                                                    std::string_view what) {
  auto text = files.read_whole_file(file);
  if (text) return std::optional<std::string>(std::move(*text));
  // Only this error counts as absence. Any other one is reported, so that read_record_file does
  // not mistake existing records for none.
  if (text.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
  return fail(errors::io_at("reading the " + std::string(what) + " from", file, text.error()));
}

Result<void> write_record_file(platform::FileSystem& files, const std::filesystem::path& file, std::string_view text,
                               std::string_view what) {
  const std::filesystem::path folder = file.parent_path();
  // The folder may not exist before the first record is written.
  if (auto made = files.create_directories(folder); !made) {
    return fail(errors::io_at("creating the backups folder", folder, made.error()));
  }
  return write_file_atomically(files, file, text, what);
}

}  // namespace klangbro
