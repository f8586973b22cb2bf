#pragma once
// The program's record files in the backups folder, originals.json and sounds.json, read and written the same
// way. What a damaged file means is decided here, once:
// - a file that does not exist holds no records;
// - a file that exists but cannot be read fails with "IO" naming it: rewriting it would drop every record it
//   holds, so nothing may rewrite it;
// - a file that can be read but not understood, whole or in part, gives every record that could be read and
//   says in `damage` what could not; a record that cannot be read never takes the others with it;
// - before a rewrite replaces a damaged file, the file is set aside beside it (set_aside_damaged_file), so that
//   what the program could not read is never deleted.
// After setting it aside the two files part ways on purpose: a write that finds originals.json damaged stops
// (original_copy.h), since that file alone makes a restore possible and the player must see the damage before
// any further change; a write that finds sounds.json damaged goes on with what could be read, since losing the
// record of a kept sound never puts the game at risk.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

// A record file as read for a rewrite: the records it holds, and whether anything in it could not be read.
template <class Records>
struct RecordFile {
  Records records;                    // every record that could be read
  std::optional<std::string> damage;  // what could not be read; nothing when the file is whole or absent
};

// The file's text, or nothing when it does not exist; "IO" naming the file otherwise ("reading `what` from").
Result<std::optional<std::string>> read_record_text(platform::FileSystem& files, const std::filesystem::path& file,
                                                    std::string_view what);

// Reads a record file under the rules above; `parse` turns its text into a RecordFile<Records>.
template <class Records, class Parse>
Result<RecordFile<Records>> read_record_file(platform::FileSystem& files, const std::filesystem::path& file,
                                             std::string_view what, Parse parse) {
  auto text = read_record_text(files, file, what);
  if (!text) return fail(text.error());
  if (!*text) return RecordFile<Records>{};
  return parse(**text);
}

// The records as far as they can be read, for a reader that only looks: never fails.
template <class Records, class Parse>
Records load_record_file(platform::FileSystem& files, const std::filesystem::path& file, Parse parse) {
  auto read = read_record_file<Records>(files, file, "", parse);
  if (!read) return {};
  return std::move(read->records);
}

// Writes the whole text through a temporary file and a move, creating the backups folder first. `what` names
// the content in a failure, after "the".
Result<void> write_record_file(platform::FileSystem& files, const std::filesystem::path& file, std::string_view text,
                               std::string_view what);

}  // namespace klangbro
