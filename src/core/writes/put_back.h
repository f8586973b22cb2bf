#pragma once
// Putting kept sounds back into an archive whose game container returned (an update, the launcher's check, a
// restore), through the ordinary replacement with all its checks, its backup and its journal entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/base/errors.h"
#include "core/records/kept_sounds.h"
#include "core/writes/replace.h"

namespace klangbro {

class AppState;

// What happened to one sound: "putBack" (written; with the write's report), "inPlace" (nothing to do),
// "noRoom" and "gone" (not written: no container with the identity has room for it, or none is there),
// "failed" (with the failure).
struct PutBackResult {
  KeptSound sound;
  std::string_view outcome;
  std::optional<WriteReport> report;
  std::optional<CoreError> error;
  std::optional<std::string_view> reason;  // "gone" although carriers are there: HELD_BY_OTHER_SOUND
};

struct PutBackReport {
  std::string archive;  // file name
  std::vector<PutBackResult> sounds;
  Warnings warnings;  // of all its writes together, as each write's report has its own
};

// Puts back the kept sound of `identity`, or every kept sound of the archive of the game folder in use that is
// not in place, never over another kept sound that is in place, holding the
// archive lock throughout. One sound's failure stops none of the others. The writes share one dated backup of
// the archive as it was before the first of them. Fails as a whole only when the game or the archive is not
// there (NO_GAME, ARCHIVE_MISSING) or no kept sound has the identity (NO_SUCH_SOUND).
Result<PutBackReport> put_back_sounds(AppState& app, Archive archive, const std::optional<StreamIds>& identity,
                                      Actor by);

nlohmann::ordered_json put_back_report_to_json(const PutBackReport& report);

}  // namespace klangbro
