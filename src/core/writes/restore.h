#pragma once
// Putting an archive back to its original copy, proven by hash before and after.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/base/errors.h"
#include "core/base/warning.h"
#include "core/records/journal_words.h"

namespace klangbro {

class AppState;

struct RestoreReport {
  std::string archive;  // file name
  std::string sha256;
  bool verified = true;
  // The dated backup made of the archive as it was, before the original went over it; none when it was missing.
  std::optional<std::string> safety_backup;
  // What the restore could not do besides: the safety backup on a full disk, the journal line.
  Warnings warnings;
};
nlohmann::ordered_json restore_report_to_json(const RestoreReport& report);

struct RestoreOptions {
  // Puts the original back also over an archive replaced from outside (a game update), which is refused
  // otherwise; only the player, in the window, may ask for that.
  bool force = false;
};

// by: Actor::App from the window, Actor::Site from the bridge. An archive that is gone is put back from its original
// copy; an archive that is there is first copied to a dated backup (the safety backup), as before a write. With
// no room for that backup the restore goes on only when nothing would be lost: the archive is its original with
// kept sounds in place and nothing else changed (BACKUP_NOT_MADE); never over an update, nor otherwise.
Result<RestoreReport> restore_archive(AppState& app, Archive archive, Actor by, RestoreOptions options = {});

}  // namespace klangbro
