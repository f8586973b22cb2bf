#include "core/writes/original_copy.h"

#include <string>

#include "core/records/atomic_file.h"
#include "core/writes/dated_backup.h"
#include "core/records/new_copy.h"
#include "core/base/time_format.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

using platform::path_text;

Result<OriginalRecord> record_copy(platform::FileSystem& files, const std::filesystem::path& copy) {
  auto sha256 = files.sha256_file_hex(copy);
  if (!sha256) return fail(errors::io_at("hashing the original copy", copy, sha256.error()));
  const std::string taken_at = rfc3339_utc(platform::unix_seconds_now());
  auto stamp = files.file_stamp(copy);
  if (!stamp) return fail(errors::io_at("reading the size of the original copy", copy, stamp.error()));
  return OriginalRecord{path_text(copy), std::move(*sha256), taken_at, stamp->size};
}

// A copy left under the temporary name by a take that was cut off is incomplete and goes first.
Result<void> copy_original(platform::FileSystem& files, const std::filesystem::path& archive,
                           const std::filesystem::path& copy) {
  const std::filesystem::path temp = temporary_name(copy);
  if (files.exists(temp)) {
    if (auto removed = files.remove_file(temp); !removed) {
      return fail(errors::io_at("removing an unfinished original copy", temp, removed.error()));
    }
  }
  if (auto copied = copy_to_new_name(files, archive, copy); !copied) return fail(copied.error().error);
  return {};
}

// An unrecorded copy is taken for the archive's original only when it is as long as the archive: anything
// else is a piece of a copy, or a copy of another version of the archive, and restoring it would cut the
// archive short or undo a game update. It stays where it is, for the user to look at.
Result<void> check_adoptable(platform::FileSystem& files, const std::filesystem::path& archive,
                             const std::filesystem::path& copy) {
  auto copy_stamp = files.file_stamp(copy);
  if (!copy_stamp) return fail(errors::io_at("reading the size of the original copy", copy, copy_stamp.error()));
  auto archive_stamp = files.file_stamp(archive);
  if (!archive_stamp) return fail(errors::io_at("reading the size of the archive", archive, archive_stamp.error()));
  if (copy_stamp->size == archive_stamp->size) return {};
  return fail(errors::io_text(path_text(copy) + " is " + std::to_string(copy_stamp->size) + " bytes but the archive " +
                              std::to_string(archive_stamp->size) +
                              ", so it is not taken for the archive's original; it was left as it is and nothing "
                              "was written"));
}

// The damaged file is copied aside before the readable records replace it; the take then stops, so the
// player hears of it before the program writes on.
CoreError stop_on_damaged_records(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                  const RecordsFile& read) {
  const std::filesystem::path file = backups_folder / RECORDS_FILE;
  auto set_aside = set_aside_damaged_records(files, backups_folder);
  if (!set_aside) return set_aside.error();
  if (auto written = write_records(files, backups_folder, read.records); !written) return written.error();
  return errors::io_text(path_text(file) + " could not be read whole (" + *read.damage + "); it was kept as " +
                         path_text(*set_aside) + " and the records that could be read stay in place; nothing was " +
                         "written, and the next write records a new original");
}

}  // namespace

std::filesystem::path original_copy_path(const std::filesystem::path& archive) {
  std::filesystem::path copy = archive;
  copy += ORIGINAL_SUFFIX;
  return copy;
}

Result<TakenOriginal> take_original(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                    const ArchiveFile& located, RecordsFile records) {
  if (records.damage) return fail(stop_on_damaged_records(files, backups_folder, records));
  const std::filesystem::path& archive = located.path;
  const std::filesystem::path copy = original_copy_path(archive);
  // A copy already lying there outlived its record and may be the only copy of the archive as it was
  // before the first write: it is recorded as it is, never overwritten.
  const bool adopted = files.is_regular_file(copy);
  auto made = adopted ? check_adoptable(files, archive, copy) : copy_original(files, archive, copy);
  if (!made) return fail(made.error());
  auto record = record_copy(files, copy);
  if (!record) return fail(record.error());
  records.records.insert_or_assign(located.record_key(), *record);
  if (auto written = write_records(files, backups_folder, records.records); !written) return fail(written.error());
  return TakenOriginal{std::move(*record), adopted};
}

Result<std::filesystem::path> retire_original_copy(platform::FileSystem& files,
                                                   const std::filesystem::path& backups_folder,
                                                   const std::filesystem::path& archive) {
  const std::filesystem::path copy = original_copy_path(archive);
  auto backup = make_dated_backup(files, backups_folder, archive, BackupOptions{.source = copy, .also_retain = {}});
  if (!backup) return fail(backup.error());
  if (auto removed = files.remove_file(copy); !removed) {
    return fail(errors::io_at("removing the original copy kept as a backup", copy, removed.error()));
  }
  return *backup;
}

bool replaced_from_outside(const OriginalRecord& record, std::uint64_t archive_length) {
  return archive_length != record.length;
}

}  // namespace klangbro
