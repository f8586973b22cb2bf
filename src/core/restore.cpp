#include "core/restore.h"

#include "core/app_state.h"
#include "core/backup.h"
#include "core/game_folder.h"
#include "core/journal.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

// The original copy as recorded: present, and still hashing as it did when it was taken.
Result<std::filesystem::path> verified_original(const OriginalRecord& record) {
  const std::filesystem::path copy = platform::path_from_text(record.path);
  if (!platform::is_regular_file(copy)) return fail(errors::original_missing(record.path));
  auto actual = platform::sha256_file_hex(copy);
  if (!actual) return fail(errors::io(actual.error()));
  if (*actual != record.sha256) return fail(errors::original_tampered(record.sha256, *actual));
  return copy;
}

Result<std::string> copy_back(const std::filesystem::path& copy, const std::filesystem::path& archive,
                              const OriginalRecord& record) {
  if (auto copied = platform::copy_file_replace(copy, archive); !copied) return fail(errors::io(copied.error()));
  auto actual = platform::sha256_file_hex(archive);
  if (!actual) return fail(errors::io(actual.error()));
  if (*actual != record.sha256) return fail(errors::verify_failed(record.sha256, *actual));
  return std::move(*actual);
}

}  // namespace

nlohmann::ordered_json restore_report_to_json(const RestoreReport& report) {
  nlohmann::ordered_json json;
  json["archive"] = report.archive;
  json["sha256"] = report.sha256;
  json["verified"] = report.verified;
  return json;
}

Result<RestoreReport> restore_archive(AppState& app, Archive archive, std::string_view by) {
  std::scoped_lock lock(app.archive_lock);
  auto file = archive_path(app, archive);
  if (!file) return fail(file.error());
  const auto record = find_record(app.backups.folder(), *file);
  if (!record) return fail(errors::no_original());
  auto copy = verified_original(*record);
  if (!copy) return fail(copy.error());
  auto sha256 = copy_back(*copy, *file, *record);
  if (!sha256) return fail(sha256.error());
  // Hashes computed before the restore may match the restored file's size and time by chance.
  app.backups.clear_hash_cache();

  const std::string archive_name(archive_file_name(archive));
  const auto record_now = find_record(app.backups.folder(), *file);
  Entry entry;
  entry.kind = "restore";
  entry.archive = archive_name;
  if (record_now) entry.backup = record_now->path;
  entry.by = by;
  (void)app.journal.append(std::move(entry));
  return RestoreReport{archive_name, std::move(*sha256), true};
}

}  // namespace klangbro
