#include "core/replace.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/app_state.h"
#include "core/awc.h"
#include "core/backup.h"
#include "core/game_folder.h"
#include "core/journal.h"
#include "core/names.h"
#include "core/scan.h"
#include "platform/files.h"

namespace klangbro {

namespace {

constexpr std::size_t ZERO_PIECE = 65'536;

struct Slot {
  OpenContainer container;
  std::vector<OpenContainer> all;  // every open container, for naming
};

struct WrittenSlot {
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t written = 0;
  std::uint64_t old_length = 0;
  std::uint64_t zeroed = 0;
};

struct Original {
  OriginalRecord record;
  bool taken_now = false;
};

// How much of the archive a check scans: all of it when the containers are to be named, or only up to the
// container asked for, which is all that its index, offset and length depend on.
enum class ScanReach { Whole, UpToIndex };

// Checks the replacement against a fresh scan of the archive: an AWC container whose tables match its
// length, an index that names an open container, and no more bytes than the old container holds.
Result<Slot> checked_slot(const std::filesystem::path& archive, std::uint64_t index,
                          std::span<const std::byte> replacement, ScanReach reach) {
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto scan = reach == ScanReach::Whole ? scan_archive_file(archive) : scan_archive_file_up_to(archive, index);
  if (!scan) return fail(scan.error());
  if (index >= scan->containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = scan->containers[static_cast<std::size_t>(index)];
  if (replacement.size() > container.length) return fail(errors::too_long(replacement.size(), container.length));
  return Slot{container, std::move(scan->containers)};
}

Result<std::optional<std::string>> container_file_name(Archive archive, const std::filesystem::path& file,
                                                       const Slot& slot) {
  auto stamp = platform::file_stamp(file);
  if (!stamp) return fail(errors::io(stamp.error()));
  const std::vector<ContainerName> names = name_containers(archive, slot.all, stamp->size);
  const auto index = static_cast<std::size_t>(slot.container.index);
  if (index >= names.size() || names[index].known == nullptr) return std::optional<std::string>();
  return std::optional<std::string>(std::string(names[index].known->file));
}

// Keeps the recorded original when its copy is still there; otherwise takes (or adopts) one and
// journals it.
Result<Original> ensure_original(AppState& app, Archive archive, const std::filesystem::path& file) {
  OriginalRecords records = load_records(app.backups.folder());
  const auto found = records.find(archive_key(file));
  if (found != records.end() && platform::is_regular_file(platform::path_from_text(found->second.path))) {
    return Original{found->second, false};
  }
  auto taken = take_original(app.backups.folder(), file, std::move(records));
  if (!taken) return fail(taken.error());
  Entry entry;
  entry.kind = "original";
  entry.archive = archive_file_name(archive);
  entry.bytes = taken->record.length;
  entry.backup = taken->record.path;
  entry.by = ACTOR_SITE;
  (void)app.journal.append(std::move(entry));
  return Original{std::move(taken->record), true};
}

Result<void> write_zeros(const platform::File& file, std::uint64_t offset, std::uint64_t count) {
  static const std::array<std::byte, ZERO_PIECE> zeros{};
  while (count > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
    if (auto written = file.write_at(offset, std::span(zeros.data(), piece)); !written) {
      return fail(errors::io(written.error()));
    }
    offset += piece;
    count -= piece;
  }
  return {};
}

// Writes the replacement over the old container and zero-fills the rest of its length; the archive is
// opened without creating or truncating it, so its size never changes.
Result<WrittenSlot> write_in_place(const std::filesystem::path& archive, std::uint64_t index,
                                   std::span<const std::byte> replacement) {
  auto slot = checked_slot(archive, index, replacement, ScanReach::UpToIndex);
  if (!slot) return fail(slot.error());
  auto file = platform::File::open_read_write(archive);
  if (!file) return fail(errors::io(file.error()));
  const std::uint64_t offset = slot->container.offset;
  const std::uint64_t old_length = slot->container.length;
  const std::uint64_t zeroed = old_length - replacement.size();
  if (auto written = file->write_at(offset, replacement); !written) return fail(errors::io(written.error()));
  if (auto filled = write_zeros(*file, offset + replacement.size(), zeroed); !filled) return fail(filled.error());
  if (auto synced = file->sync(); !synced) return fail(errors::io(synced.error()));
  return WrittenSlot{index, offset, replacement.size(), old_length, zeroed};
}

// Whether the original copy holds, in the written range, exactly the bytes now written there (the
// replacement, then zeros); nothing when the copy cannot be read that far.
std::optional<bool> original_holds_written_bytes(const std::filesystem::path& copy, const WrittenSlot& slot,
                                                 std::span<const std::byte> replacement) {
  auto file = platform::File::open_read(copy);
  if (!file) return std::nullopt;
  std::vector<std::byte> piece(ZERO_PIECE);
  for (std::uint64_t done = 0; done < slot.old_length;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), slot.old_length - done));
    auto read = file->read_at(slot.offset + done, std::span(piece.data(), size));
    if (!read || *read != size) return std::nullopt;
    for (std::size_t i = 0; i < size; ++i, ++done) {
      const std::byte written = done < replacement.size() ? replacement[done] : std::byte{0};
      if (piece[i] != written) return false;
    }
  }
  return true;
}

// The archive's state after a write, decided as Archive state decides it, with one shortcut: when the
// written range differs from the same range of the original copy (the file its recorded hash was taken
// from), the archive cannot hash as the original, so it is changed without hashing the whole archive
// again. Only when the range matches is the whole archive hashed.
ArchiveState state_after_write(AppState& app, const std::filesystem::path& archive, const WrittenSlot& slot,
                               std::span<const std::byte> replacement) {
  if (!platform::is_regular_file(archive)) return ArchiveState::Missing;
  const auto record = find_record(app.backups.folder(), archive);
  if (!record) return ArchiveState::Untouched;
  if (original_holds_written_bytes(platform::path_from_text(record->path), slot, replacement) == false) {
    return ArchiveState::Changed;
  }
  return archive_state(app.backups, archive);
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
  return json;
}

Result<WriteReport> replace_container(AppState& app, Archive archive, std::uint64_t index,
                                      std::span<const std::byte> replacement) {
  std::scoped_lock lock(app.archive_lock);
  auto file = archive_path(app, archive);
  if (!file) return fail(file.error());
  auto slot = checked_slot(*file, index, replacement, ScanReach::Whole);
  if (!slot) return fail(slot.error());
  auto known_file = container_file_name(archive, *file, *slot);
  if (!known_file) return fail(known_file.error());
  auto original = ensure_original(app, archive, *file);
  if (!original) return fail(original.error());
  auto backup = make_dated_backup(app.backups.folder(), *file);
  if (!backup) return fail(backup.error());
  auto written = write_in_place(*file, index, replacement);
  if (!written) return fail(written.error());

  const std::string archive_name(archive_file_name(archive));
  const std::string backup_text = platform::path_text(*backup);
  Entry entry;
  entry.kind = "patch";
  entry.archive = archive_name;
  entry.index = index;
  entry.file = *known_file;
  entry.bytes = written->written;
  entry.backup = backup_text;
  entry.by = ACTOR_SITE;
  (void)app.journal.append(std::move(entry));

  WriteReport report;
  report.archive = archive_name;
  report.index = index;
  report.file = std::move(*known_file);
  report.written = written->written;
  report.old_length = written->old_length;
  report.zeroed = written->zeroed;
  report.original = std::move(original->record.path);
  report.original_taken_now = original->taken_now;
  report.backup = backup_text;
  report.state = archive_state_word(state_after_write(app, *file, *written, replacement));
  return report;
}

}  // namespace klangbro
