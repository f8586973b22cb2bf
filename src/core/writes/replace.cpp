#include "core/writes/replace.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/error_json.h"

#include "core/state/app_state.h"
#include "core/state/archive_state.h"
#include "core/writes/dated_backup.h"
#include "core/state/game_folder.h"
#include "core/records/journal.h"
#include "core/kept/kept_store.h"
#include "core/scan/names.h"
#include "core/writes/nested_container.h"
#include "core/writes/original_copy.h"
#include "core/scan/scan.h"
#include "core/kept/sound_report.h"
#include "core/kept/sound_slot.h"
#include "core/scan/archive_index.h"
#include "core/writes/write_checks.h"
#include "core/writes/write_in_place.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace klangbro {

namespace {

struct Original {
  OriginalRecord record;
  bool taken_now = false;
  std::optional<std::filesystem::path> retired;  // the backup an original of an older archive was kept as
  std::optional<Warning> not_journalled;
};

Result<std::optional<std::string>> container_file_name(platform::FileSystem& files, Archive archive,
                                                       const std::filesystem::path& file, const CheckedSlot& slot) {
  auto stamp = files.file_stamp(file);
  if (!stamp) return fail(errors::io_at("reading the size of the archive", file, stamp.error()));
  const std::vector<ContainerName> names = name_containers(archive, slot.scan->containers, stamp->size);
  const auto index = static_cast<std::size_t>(slot.container.index);
  if (index >= names.size() || names[index].known == nullptr) return std::optional<std::string>();
  return std::optional<std::string>(std::string(names[index].known->file));
}

// A change is made whether or not its line can be written; the reply says when it could not be.
std::optional<Warning> journal_change(AppState& app, Entry entry, Actor by) {
  entry.by = by;
  return journal_warning(app.journal.append(std::move(entry)));
}

void add_warning(Warnings& warnings, std::optional<Warning> warning) {
  if (warning) warnings.push_back(std::move(*warning));
}

// The sound is kept so that it can be put back; a write whose sound cannot be kept still stands, and says so.
// `back_to_original`: the slot now holds what the original copy holds there, the game's own container.
std::optional<Warning> keep_sound(AppState& app, const ArchiveFile& archive, const SlotIdentity& identity,
                                  const WrittenSlot& written, std::span<const std::byte> replacement,
                                  const CheckedSlot& checked, Actor by, std::optional<bool> back_to_original,
                                  ArchiveCache::Epoch epoch) {
  // Bytes the slot held already are no sound of the player's: what is kept for the slot (its kept sound, or
  // nothing for the game's own container) stays as it is.
  if (written.unchanged) return std::nullopt;
  // Another container or slot than the one checked first was written only when the archive changed from
  // outside meanwhile; what that one replaced is not known, so nothing is kept for it.
  if (written.offset != checked.container.offset || written.room != identity.slot_length) {
    return Warning{WarningCode::SoundNotKept,
                   "the archive changed from outside during the write, so the game container the sound replaced "
                   "is not known and the sound was not kept to be put back later"};
  }
  if (back_to_original == true) {
    auto forgotten = forget_slot_sound(app.files(), app.backups_folder, archive, identity.stream_ids);
    if (forgotten) return std::nullopt;
    return Warning{WarningCode::SoundNotKept,
                   "the game's own container is back in its slot, but the sound kept for that slot could not be let "
                   "go and may be put back later: " +
                       forgotten.error().message};
  }
  auto kept =
      keep_written_sound(app.files(), app.backups_folder,
                         WrittenSound{archive, identity, written.offset, replacement, std::string(actor_word(by))});
  if (kept) {
    // The sound is in place in the archive as just written: the listing's room and the sounds card need not
    // read the archive to find that out.
    if (auto now = archive_version(app.files(), archive.path)) {
      app.archives.store_holds_sound(epoch, platform::path_text(archive.path), *now, sound_finding_key(*kept), true);
    }
    return std::nullopt;
  }
  return Warning{WarningCode::SoundNotKept,
                 "the sound was written but could not be kept to be put back later: " + kept.error().message};
}

// Keeps the recorded original while its copy is still there and the archive still has its length. An
// archive of another length was replaced from outside (writes never change the length): its recorded
// original belongs to an older version, so that copy is kept as a dated backup and the archive is treated as
// new. Otherwise an original is taken (or an unrecorded copy adopted) and journalled.
Result<Original> ensure_original(AppState& app, const ArchiveFile& archive, Actor by) {
  platform::FileSystem& files = app.files();
  const std::filesystem::path& file = archive.path;
  auto records = read_records(files, app.backups_folder);
  if (!records) return fail(records.error());
  const auto found = records->records.find(archive.record_key());
  std::optional<std::filesystem::path> retired;
  if (found != records->records.end() && files.is_regular_file(platform::path_from_text(found->second.path))) {
    auto stamp = files.file_stamp(file);
    if (!stamp) return fail(errors::io_at("reading the size of the archive", file, stamp.error()));
    if (!replaced_from_outside(found->second, stamp->size)) return Original{found->second, false, {}, {}};
    // Damaged records stop the take before the old original is moved away.
    if (!records->damage) {
      auto backup = retire_original_copy(files, app.backups_folder, file);
      if (!backup) return fail(backup.error());
      retired = std::move(*backup);
    }
  }
  auto taken = take_original(files, app.backups_folder, archive, std::move(*records));
  if (!taken) return fail(taken.error());
  Entry entry;
  entry.kind = EntryKind::Original;
  entry.archive = archive.file_name();
  entry.bytes = taken->record.length;
  entry.backup = taken->record.path;
  auto not_journalled = journal_change(app, std::move(entry), by);
  return Original{std::move(taken->record), true, std::move(retired), std::move(not_journalled)};
}

Entry patch_entry(Archive archive, std::uint64_t index, const std::optional<std::string>& known_file,
                  std::uint64_t written, const std::filesystem::path& backup) {
  Entry entry;
  entry.kind = EntryKind::Patch;
  entry.archive = archive_file_name(archive);
  entry.index = index;
  entry.file = known_file;
  entry.bytes = written;
  entry.backup = platform::path_text(backup);
  return entry;
}

// Whether the original copy holds, in the written range, exactly the bytes now written there (the
// replacement, then zeros); nothing when the copy cannot be read that far.
std::optional<bool> original_holds_written_bytes(platform::FileSystem& files, const std::filesystem::path& copy,
                                                 const WrittenSlot& slot, std::span<const std::byte> replacement) {
  auto opened = files.open_read(copy);
  if (!opened) return std::nullopt;
  const platform::FileHandle& file = **opened;
  std::vector<std::byte> piece(ZERO_PIECE);
  for (std::uint64_t done = 0; done < slot.room;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), slot.room - done));
    auto read = file.read_at(slot.offset + done, std::span(piece.data(), size));
    if (!read || *read != size) return std::nullopt;
    for (std::size_t i = 0; i < size; ++i, ++done) {
      const std::byte written = done < replacement.size() ? replacement[done] : std::byte{0};
      if (piece[i] != written) return false;
    }
  }
  return true;
}

// Whether the written range now holds what the original copy (the file its recorded hash was taken from)
// holds there; nothing without a record or when the copy cannot be read that far.
std::optional<bool> slot_holds_original(AppState& app, const ArchiveFile& archive, const WrittenSlot& slot,
                                        std::span<const std::byte> replacement) {
  const auto record = find_record(app.files(), app.backups_folder, archive);
  if (!record) return std::nullopt;
  return original_holds_written_bytes(app.files(), platform::path_from_text(record->path), slot, replacement);
}

// The archive's state after a write, decided as Archive state decides it, with one shortcut: when the
// written range differs from the same range of the original copy, the archive cannot hash as the original,
// so it is changed without hashing the whole archive again. Only when the range matches is the whole archive
// hashed. The decision is remembered for the archive as it now is, so that the next status does not hash it
// either.
ArchiveState state_after_write(AppState& app, const ArchiveFile& archive, std::optional<bool> slot_original) {
  if (!app.files().is_regular_file(archive.path)) return ArchiveState::Missing;
  const auto record = find_record(app.files(), app.backups_folder, archive);
  if (!record) return ArchiveState::Untouched;
  if (slot_original == false) {
    remember_state(app.files(), app.archives, archive.path, *record, ArchiveState::Changed);
    return ArchiveState::Changed;
  }
  return archive_state(app.files(), app.backups_folder, app.archives, archive);
}

// One dated backup per write, or the one a batch of writes under the same lock shares.
Result<std::filesystem::path> dated_backup_for_write(AppState& app, const std::filesystem::path& file,
                                                     const Original& original,
                                                     std::optional<std::filesystem::path>* shared_backup) {
  if (shared_backup != nullptr && shared_backup->has_value()) return **shared_backup;
  BackupOptions backup_options;
  if (original.retired) backup_options.also_retain.push_back(*original.retired);
  auto backup = make_dated_backup(app.files(), app.backups_folder, file, backup_options);
  if (!backup) return fail(backup.error());
  if (shared_backup != nullptr) *shared_backup = *backup;
  return std::move(*backup);
}

}  // namespace

nlohmann::ordered_json write_report_to_json(const WriteReport& report) {
  nlohmann::ordered_json json;
  json["archive"] = report.archive;
  json["index"] = report.index;
  json["file"] = report.file ? nlohmann::ordered_json(*report.file) : nlohmann::ordered_json(nullptr);
  json["written"] = report.written;
  json["oldLength"] = report.old_length;
  json["zeroed"] = report.zeroed;
  json["original"] = report.original;
  json["originalTakenNow"] = report.original_taken_now;
  json["backup"] = report.backup;
  json["state"] = report.state;
  add_warnings(json, report.warnings);
  return json;
}

Result<WriteReport> replace_container(AppState& app, Archive archive, std::uint64_t index,
                                      std::span<const std::byte> replacement, const ReplaceOptions& options) {
  std::scoped_lock lock(app.archive_lock);
  return replace_container_locked(app, archive, index, replacement, options);
}

Result<WriteReport> replace_container_locked(AppState& app, Archive archive, std::uint64_t index,
                                             std::span<const std::byte> replacement, const ReplaceOptions& options) {
  platform::FileSystem& files = app.files();
  auto located = archive_file(app, archive);
  if (!located) return fail(located.error());
  const std::filesystem::path& file = located->path;
  // The slot's room and the game container it replaces, from the kept sound it holds, if any: checked on the
  // archive as it is at each check.
  const KeptSounds kept = load_filed_sounds(files, app.backups_folder, *located, false);
  std::optional<KeptSound> in_slot;
  const RoomOf room_of = [&](const OpenContainer& container) {
    in_slot = sound_in_slot(files, app.backups_folder, kept, *located, container);
    return slot_room(in_slot, container);
  };
  auto slot = first_check(files, app.archives, file, index, replacement, room_of);
  if (!slot) return fail(slot.error());
  auto known_file = container_file_name(files, archive, file, *slot);
  if (!known_file) return fail(known_file.error());
  const SlotIdentity identity = identity_of_slot(in_slot, slot->container, *known_file);
  auto original = ensure_original(app, *located, options.by);
  if (!original) return fail(original.error());
  auto backup = dated_backup_for_write(app, file, *original, options.shared_backup);
  if (!backup) return fail(backup.error());
  const ArchiveCache::Epoch epoch = app.archives.epoch();
  auto written = write_in_place(files, app.archives, file, replacement, *slot, room_of);
  if (!written) {
    // The archive may hold part of the replacement: the attempt is journalled like the write it began.
    if (written.error().code == ErrorCode::PartlyWritten) {
      (void)journal_change(app, patch_entry(archive, index, *known_file, replacement.size(), *backup), options.by);
    }
    return fail(written.error());
  }
  WriteReport report;
  add_warning(report.warnings, std::move(original->not_journalled));
  add_warning(report.warnings,
              journal_change(app, patch_entry(archive, index, *known_file, written->written, *backup), options.by));
  const std::optional<bool> slot_original = slot_holds_original(app, *located, *written, replacement);
  add_warning(report.warnings,
              keep_sound(app, *located, identity, *written, replacement, *slot, options.by, slot_original, epoch));
  report.archive = archive_file_name(archive);
  report.index = index;
  report.file = std::move(*known_file);
  report.written = written->written;
  report.old_length = written->old_length;
  report.zeroed = written->zeroed;
  report.original = std::move(original->record.path);
  report.original_taken_now = original->taken_now;
  report.backup = platform::path_text(*backup);
  report.state = archive_state_word(state_after_write(app, *located, slot_original));
  return report;
}

}  // namespace klangbro
