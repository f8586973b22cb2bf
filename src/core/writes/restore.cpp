#include "core/writes/restore.h"

#include <nlohmann/json.hpp>

#include "core/base/error_json.h"
#include "core/kept/kept_store.h"
#include "core/writes/nothing_lost.h"

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/writes/original_copy.h"
#include "core/state/game_folder.h"
#include "core/records/journal.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace klangbro {

namespace {

// The original copy as recorded: present, and still hashing as it did when it was taken.
Result<std::filesystem::path> verified_original(platform::FileSystem& files, const OriginalRecord& record) {
  const std::filesystem::path copy = platform::path_from_text(record.path);
  if (!files.is_regular_file(copy)) return fail(errors::original_missing(record.path));
  auto actual = files.sha256_file_hex(copy);
  if (!actual) return fail(errors::io_at("hashing the original copy", copy, actual.error()));
  if (*actual != record.sha256) return fail(errors::original_tampered(record.sha256, *actual));
  return copy;
}

// What the archive was before the restore: the journal and the page tell the player.
enum class Before { Present, Missing, Replaced };

// The archive's place in the game folder, whether or not a file lies there. Something other than a file
// under the archive's name (a folder) is not put aside: the restore is refused as for a missing archive.
Result<ArchiveFile> archive_place(AppState& app, Archive archive) {
  const auto game_folder = find_game_folder(app);
  if (!game_folder) return fail(errors::no_game());
  ArchiveFile file = archive_file_in(*game_folder, archive);
  if (app.files().exists(file.path) && !app.files().is_regular_file(file.path)) {
    return fail(errors::archive_missing(file.path));
  }
  return file;
}

// An archive the program never wrote to has nothing to be put back from: a missing one is missing (nothing
// lies beside it either), one that is there has no original.
CoreError without_record(platform::FileSystem& files, const std::filesystem::path& archive) {
  if (!files.exists(archive) && !files.exists(original_copy_path(archive))) return errors::archive_missing(archive);
  return errors::no_original();
}

// A game update lengthens or shortens the archive, which no write of ours does: putting the recorded
// original back would undo the update, so only a forced restore does it (after keeping the update as a backup).
Result<Before> archive_before(platform::FileSystem& files, const std::filesystem::path& archive,
                              const OriginalRecord& record, RestoreOptions options) {
  if (!files.exists(archive)) return Before::Missing;
  auto stamp = files.file_stamp(archive);
  if (!stamp) return fail(errors::io_at("reading the size of the archive", archive, stamp.error()));
  if (!replaced_from_outside(record, stamp->size)) return Before::Present;
  if (!options.force) return fail(errors::archive_replaced(archive, stamp->size, record.length));
  return Before::Replaced;
}

Result<std::string> archive_hash(platform::FileSystem& files, const std::filesystem::path& archive) {
  auto actual = files.sha256_file_hex(archive);
  if (!actual) return fail(errors::io_at("hashing the archive after the restore", archive, actual.error()));
  return std::move(*actual);
}

// The copy writes over the archive in place. A copy call that fails may still have put every byte back (a
// failure in its last step): the archive's hash tells, and only a copy that is not complete is a failure.
Result<void> copy_over(platform::FileSystem& files, const std::filesystem::path& copy,
                       const std::filesystem::path& archive, const OriginalRecord& record) {
  auto copied = files.copy_file_replace(copy, archive);
  if (copied) return {};
  auto now = archive_hash(files, archive);
  if (now && *now == record.sha256) return {};
  return fail(errors::io_text(copied.error().message() +
                              " while copying the original back; the archive may be partly overwritten, and the "
                              "original copy is unharmed, so the restore can be tried again"));
}

// The restored bytes reach the disk before they are verified, so that "verified" never describes bytes that
// exist only in memory.
Result<void> flush_archive(platform::FileSystem& files, const std::filesystem::path& archive) {
  auto opened = files.open_read_write(archive);
  auto flushed = opened ? (*opened)->sync() : platform::SysResult<void>(std::unexpected(opened.error()));
  if (flushed) return {};
  return fail(errors::io_text("the original was copied back but could not be flushed to the disk: " +
                              flushed.error().message()));
}

Result<std::string> copy_back(platform::FileSystem& files, const std::filesystem::path& copy,
                              const std::filesystem::path& archive, const OriginalRecord& record) {
  if (auto copied = copy_over(files, copy, archive, record); !copied) return fail(copied.error());
  if (auto flushed = flush_archive(files, archive); !flushed) return fail(flushed.error());
  auto actual = archive_hash(files, archive);
  if (!actual) return fail(actual.error());
  if (*actual != record.sha256) return fail(errors::verify_failed(record.sha256, *actual));
  return std::move(*actual);
}

// What the file system says of the archive besides its bytes, so that the archive put back looks as the game's
// file did: its mode and modification time when it was there, else the mode of the other archive beside it.
struct FileLook {
  std::optional<std::uint32_t> mode;
  std::optional<std::uint64_t> modified_ns;
};

FileLook look_before(platform::FileSystem& files, const ArchiveFile& archive, Before before) {
  FileLook look;
  if (before != Before::Missing) {
    if (auto mode = files.file_mode(archive.path)) look.mode = *mode;
    if (auto stamp = files.file_stamp(archive.path); stamp && stamp->modified_ns > 0)
      look.modified_ns = stamp->modified_ns;
    return look;
  }
  for (const Archive other : ALL_ARCHIVES) {
    if (other == archive.which) continue;
    const std::filesystem::path beside = archive.path.parent_path() / archive_file_name(other);
    if (!files.is_regular_file(beside)) continue;
    if (auto mode = files.file_mode(beside)) look.mode = *mode;
  }
  return look;
}

// The bytes are verified already: a mode or time that cannot be set leaves a good archive, as the copy made it.
void give_look(platform::FileSystem& files, const std::filesystem::path& archive, const FileLook& look) {
  if (look.mode) (void)files.set_file_mode(archive, *look.mode);
  if (look.modified_ns) (void)files.set_modified_time(archive, static_cast<std::int64_t>(*look.modified_ns));
}

std::optional<std::string> before_word(Before before) {
  switch (before) {
    case Before::Missing: return "missing";
    case Before::Replaced: return "replaced";
    case Before::Present: break;
  }
  return std::nullopt;
}

struct RestoreDone {
  ArchiveFile file;
  std::string sha256;
  std::optional<std::string> safety_backup;
  std::optional<std::string> was;
  std::optional<Warning> no_backup;
};

// The safety backup, or on a full disk none when the archive holds nothing that a restore would lose (what it
// wrote is kept and can be put back): a full disk must not block the way back to the game's own file. An
// update, a change from outside or a sound not kept is never lost: then the restore is refused, saying how much
// room the backup needs and where.
struct SafetyBackup {
  std::optional<std::string> path;
  std::optional<Warning> not_made;
};

Result<SafetyBackup> safety_backup_of(AppState& app, const ArchiveFile& archive, Before before,
                                      const std::filesystem::path& original_copy) {
  platform::FileSystem& files = app.files();
  auto made = try_dated_backup(files, app.backups_folder, archive.path);
  if (made) return SafetyBackup{platform::path_text(*made), std::nullopt};
  if (!made.error().no_room) return fail(std::move(made.error().error));
  const KeptSounds kept = load_filed_sounds(files, app.backups_folder, archive, false);
  if (before == Before::Present &&
      is_original_plus_kept_sounds(files, app.backups_folder, archive, original_copy, kept)) {
    return SafetyBackup{std::nullopt,
                        Warning{WarningCode::BackupNotMade,
                                "there was no room for a backup of the archive as it was, so none was made; it held "
                                "only the original and kept sounds, which can be put back: " +
                                    made.error().error.message}};
  }
  const auto stamp = files.file_stamp(archive.path);
  return fail(errors::no_room_for_safety_backup(stamp ? std::optional(stamp->size) : std::nullopt,
                                                app.backups_folder / archive.path.filename(),
                                                made.error().error.message));
}

// Journals the restore (whether or not its line can be written) and answers it.
RestoreReport finish_restore(AppState& app, Archive archive, Actor by, RestoreDone done) {
  const std::string archive_name(archive_file_name(archive));
  const auto record_now = find_record(app.files(), app.backups_folder, done.file);
  Entry entry;
  entry.kind = EntryKind::Restore;
  entry.archive = archive_name;
  if (record_now) entry.backup = record_now->path;
  entry.safety_backup = done.safety_backup;
  entry.was = std::move(done.was);
  if (done.no_backup) entry.no_backup = "no room for a backup; the archive held only the original and kept sounds";
  entry.by = by;
  RestoreReport report{archive_name, std::move(done.sha256), true, std::move(done.safety_backup), {}};
  if (done.no_backup) report.warnings.push_back(std::move(*done.no_backup));
  if (auto warning = journal_warning(app.journal.append(std::move(entry)))) report.warnings.push_back(*warning);
  return report;
}

}  // namespace

nlohmann::ordered_json restore_report_to_json(const RestoreReport& report) {
  nlohmann::ordered_json json;
  json["archive"] = report.archive;
  json["sha256"] = report.sha256;
  json["verified"] = report.verified;
  json["kept"] = report.safety_backup ? nlohmann::ordered_json(*report.safety_backup) : nlohmann::ordered_json(nullptr);
  add_warnings(json, report.warnings);
  return json;
}

Result<RestoreReport> restore_archive(AppState& app, Archive archive, Actor by, RestoreOptions options) {
  std::scoped_lock lock(app.archive_lock);
  platform::FileSystem& files = app.files();
  auto located = archive_place(app, archive);
  if (!located) return fail(located.error());
  const std::filesystem::path& file = located->path;
  const auto record = find_record(files, app.backups_folder, *located);
  if (!record) return fail(without_record(files, file));
  auto before = archive_before(files, file, *record, options);
  if (!before) return fail(before.error());
  auto copy = verified_original(files, *record);
  if (!copy) return fail(copy.error());

  std::optional<std::string> safety_backup;
  // An archive that already is the original has nothing to lose and nothing to copy.
  const bool already = *before == Before::Present &&
                       archive_state(files, app.backups_folder, app.archives, *located) == ArchiveState::Original;
  if (already) return finish_restore(app, archive, by, RestoreDone{*located, record->sha256, {}, {}, {}});
  std::optional<Warning> no_backup;
  if (*before != Before::Missing) {
    auto backup = safety_backup_of(app, *located, *before, *copy);
    if (!backup) return fail(backup.error());
    safety_backup = std::move(backup->path);
    no_backup = std::move(backup->not_made);
  }
  const FileLook look = look_before(files, *located, *before);
  auto sha256 = copy_back(files, *copy, file, *record);
  if (!sha256) return fail(sha256.error());
  give_look(files, file, look);
  // Hashes computed before the restore may match the restored file's size and time by chance; the hash just
  // verified is the one thing known of the archive as it now is.
  app.archives.clear();
  remember_hash(files, app.archives, file, *sha256);
  return finish_restore(
      app, archive, by,
      RestoreDone{*located, std::move(*sha256), std::move(safety_backup), before_word(*before), std::move(no_backup)});
}

}  // namespace klangbro
