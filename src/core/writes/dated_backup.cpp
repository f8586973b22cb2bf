#include "core/writes/dated_backup.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "core/records/new_copy.h"
#include "core/base/time_format.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

using platform::path_text;

// A clash on a name means another backup took it at the same moment; the next number is tried.
constexpr int NAME_ATTEMPTS = 16;

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The sequence number in a backup name made within the second of `stamp`: the digits after "<stamp>-".
std::optional<unsigned> sequence_in_name(std::string_view name, std::string_view stamp) {
  if (name.size() < stamp.size() + 3 || !name.starts_with(stamp) || name[stamp.size()] != '-') return std::nullopt;
  std::string_view digits = name.substr(stamp.size() + 1);
  digits = digits.substr(0, digits.find('-'));
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.size() < 2 || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// Temporary copies count too: another backup may be under way under that number.
Result<unsigned> next_sequence(platform::FileSystem& files, const std::filesystem::path& folder,
                               std::string_view stamp) {
  auto entries = files.list_directory(folder);
  if (!entries) return fail(errors::io_at("listing the backup folder", folder, entries.error()));
  unsigned largest = 0;
  for (const auto& entry : *entries) {
    if (auto number = sequence_in_name(path_text(entry.full_path.filename()), stamp)) {
      largest = std::max(largest, *number);
    }
  }
  return largest + 1;
}

std::string backup_name(std::string_view stamp, unsigned sequence, std::string_view archive_file) {
  std::string number = std::to_string(sequence);
  if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
  return std::string(stamp) + '-' + number + '-' + std::string(archive_file);
}

// The archive's backups in the folder: regular files of the backup pattern, sorted by name, which sorts them
// in the order they were made.
Result<std::vector<std::filesystem::path>> backups_by_name(platform::FileSystem& files,
                                                           const std::filesystem::path& folder,
                                                           std::string_view archive_file) {
  auto entries = files.list_directory(folder);
  if (!entries) return fail(errors::io_at("listing the backup folder", folder, entries.error()));
  std::vector<std::filesystem::path> found;
  for (const auto& entry : *entries) {
    if (entry.regular && is_backup_name(path_text(entry.full_path.filename()), archive_file)) {
      found.push_back(entry.full_path);
    }
  }
  std::ranges::sort(found, [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  return found;
}

// Copies left under a temporary name by a backup that was cut off (a crash, a power cut). Backups are made
// under the archive lock, so none of this program's is still being made; one that a second copy of the program
// were making would lose its temporary file and fail, leaving nothing behind.
void remove_unfinished_backups(platform::FileSystem& files, const std::filesystem::path& folder,
                               std::string_view archive_file) {
  auto entries = files.list_directory(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string name = path_text(entry.full_path.filename());
    if (!name.ends_with(TEMPORARY_SUFFIX)) continue;
    if (is_backup_name(std::string_view(name).substr(0, name.size() - TEMPORARY_SUFFIX.size()), archive_file)) {
      (void)files.remove_file(entry.full_path);
    }
  }
}

// The backups to keep are never among those deleted: after the clock has been set back, older backups carry
// later stamps and the new one's name sorts first, yet it is the copy the coming write relies on.
Result<void> prune_dated_backups(platform::FileSystem& files, const std::filesystem::path& folder,
                                 std::string_view archive_file, const std::vector<std::filesystem::path>& keep) {
  auto backups = backups_by_name(files, folder, archive_file);
  if (!backups) return fail(backups.error());
  const std::size_t retained_anyway =
      std::erase_if(*backups, [&](const auto& file) { return std::ranges::count(keep, file) > 0; });
  const std::size_t others_retained = BACKUPS_RETAINED - std::min(retained_anyway, BACKUPS_RETAINED);
  for (std::size_t i = 0; i + others_retained < backups->size(); ++i) {
    if (auto removed = files.remove_file((*backups)[i]); !removed) {
      return fail(errors::io_at("deleting the old backup", (*backups)[i], removed.error()));
    }
  }
  return {};
}

}  // namespace

bool is_backup_name(std::string_view name, std::string_view archive_file_name) {
  const std::string suffix = '-' + std::string(archive_file_name);
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  // <8 digits>-<6 digits>-<2 or more digits>
  if (name.size() < 18 || name[8] != '-' || name[15] != '-') return false;
  return all_digits(name.substr(0, 8)) && all_digits(name.substr(9, 6)) && all_digits(name.substr(16));
}

std::expected<std::filesystem::path, BackupFailure> try_dated_backup(platform::FileSystem& files,
                                                                     const std::filesystem::path& backups_folder,
                                                                     const std::filesystem::path& archive,
                                                                     const BackupOptions& options) {
  const auto failed = [](CoreError error, bool no_room = false) {
    return std::unexpected(BackupFailure{std::move(error), no_room});
  };
  const std::string archive_file = path_text(archive.filename());
  const std::filesystem::path folder = backups_folder / archive.filename();
  const std::filesystem::path& source = options.source ? *options.source : archive;
  if (auto made = files.create_directories(folder); !made) {
    return failed(errors::io_at("creating the backup folder", folder, made.error()),
                  made.error() == std::errc::no_space_on_device);
  }
  remove_unfinished_backups(files, folder, archive_file);
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    const std::string stamp = backup_stamp(platform::unix_seconds_now());
    auto sequence = next_sequence(files, folder, stamp);
    if (!sequence) return failed(sequence.error());
    const std::filesystem::path backup = folder / backup_name(stamp, *sequence, archive_file);
    auto copied = copy_to_new_name(files, source, backup);
    if (!copied && copied.error().name_taken) continue;
    if (!copied) return failed(copied.error().error, copied.error().no_room);
    std::vector<std::filesystem::path> keep = options.also_retain;
    keep.push_back(backup);
    if (auto pruned = prune_dated_backups(files, folder, archive_file, keep); !pruned) return failed(pruned.error());
    return backup;
  }
  return failed(errors::io_text("no free name for a backup in " + path_text(folder)));
}

Result<std::filesystem::path> make_dated_backup(platform::FileSystem& files,
                                                const std::filesystem::path& backups_folder,
                                                const std::filesystem::path& archive, const BackupOptions& options) {
  auto made = try_dated_backup(files, backups_folder, archive, options);
  if (!made) return fail(std::move(made.error().error));
  return std::move(*made);
}

std::vector<std::string> list_dated_backups(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                            std::string_view archive_file_name) {
  auto found = backups_by_name(files, backups_folder / platform::path_from_text(archive_file_name), archive_file_name);
  if (!found) return {};
  std::vector<std::string> texts;
  texts.reserve(found->size());
  for (auto file = found->rbegin(); file != found->rend(); ++file) texts.push_back(path_text(*file));
  return texts;
}

}  // namespace klangbro
