#pragma once
// Dated backups: whole copies of an archive in backups/<archive file name>/, named
// <yyyymmdd>-<hhmmss>-<sequence>-<archive file name>, the ten newest kept.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::size_t BACKUPS_RETAINED = 10;

struct BackupOptions {
  std::optional<std::filesystem::path> source;     // the file to copy; the archive itself when absent
  std::vector<std::filesystem::path> also_retain;  // backups that pruning must leave, besides the new one
};

// Whether a file name is a dated backup's name for the archive of that file name.
bool is_backup_name(std::string_view name, std::string_view archive_file_name);

// Copies the archive (or options.source) into backups/<archive file name>/ under a dated name, complete and on
// disk before it has that name, and never over another backup; then keeps the ten newest backups there.
Result<std::filesystem::path> make_dated_backup(platform::FileSystem& files,
                                                const std::filesystem::path& backups_folder,
                                                const std::filesystem::path& archive,
                                                const BackupOptions& options = {});
// The same, telling a full disk from other failures (the restore goes on without its backup only for the one).
struct BackupFailure {
  CoreError error;
  bool no_room = false;
};
std::expected<std::filesystem::path, BackupFailure> try_dated_backup(platform::FileSystem& files,
                                                                     const std::filesystem::path& backups_folder,
                                                                     const std::filesystem::path& archive,
                                                                     const BackupOptions& options = {});
// Full paths of the archive's dated backups, newest first; empty when the folder cannot be listed.
// Files of other names in the folder are not backups and are left out.
std::vector<std::string> list_dated_backups(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                            std::string_view archive_file_name);

}  // namespace klangbro
