#pragma once
// The journal of changes: log.jsonl, one compact JSON object per line, oldest first.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/errors.h"
#include "core/base/warning.h"
#include "core/records/journal_words.h"
#include "platform/file_system.h"

namespace klangbro {

struct Entry {
  std::string time;  // filled in by append when empty
  EntryKind kind = EntryKind::Patch;
  std::string archive;
  std::optional<std::uint64_t> index;
  std::optional<std::string> file;
  std::optional<std::uint64_t> bytes;
  std::optional<std::string> backup;
  std::optional<std::string> safety_backup;  // restore: the dated backup of the archive as it was before ("kept")
  std::optional<std::string> was;            // restore: "missing" or "replaced" when the archive was not as written
  // restore: why no dated backup of the archive as it was was made ("noBackup"), when none could be
  std::optional<std::string> no_backup;
  Actor by = Actor::Site;
  bool operator==(const Entry&) const = default;
};

// Keys in the journal's order; absent optional fields are left out.
nlohmann::ordered_json entry_to_json(const Entry& entry);

// A change is made whether or not its line can be appended; a line that could not be is a warning of the reply.
std::optional<Warning> journal_warning(const Result<Entry>& appended);

class Journal {
 public:
  Journal(platform::FileSystem& files, std::filesystem::path file);
  const std::filesystem::path& file() const { return file_; }
  Result<Entry> append(Entry entry);
  // Newest first, at most limit entries; never fails. The file is parsed once and kept in step with the
  // program's own appends; a file of another size or time than the one parsed is read again.
  std::vector<Entry> read(std::uint64_t limit) const;

 private:
  // The entries of log.jsonl as parsed, oldest first, for the file's size and time when it was read.
  struct Parsed {
    std::uint64_t size = 0;
    std::uint64_t modified_ns = 0;
    bool readable = false;  // the whole file is UTF-8 (otherwise the journal reads as empty)
    std::vector<Entry> entries;
  };
  const Parsed& parsed() const;
  void keep_in_step(std::uint64_t size_before, std::string_view appended);

  platform::FileSystem& files_;
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable std::optional<Parsed> parsed_;  // guarded by mutex_
};

}  // namespace klangbro
