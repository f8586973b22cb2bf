#include "bridge/routes.h"

#include <nlohmann/json.hpp>

#include "core/state/app_state.h"
#include "core/reports/reports.h"

namespace klangbro {
namespace {

nlohmann::ordered_json archive_summary(const ArchiveStatus& status) {
  nlohmann::ordered_json json;
  json["name"] = archive_file_name(status.archive);
  json["present"] = status.present;
  json["state"] = archive_state_word(status.state);
  return json;
}

}  // namespace

nlohmann::ordered_json bridge_status_json(BridgeState& bridge, bool paired) {
  const StatusReport status = build_status(*bridge.app);
  nlohmann::ordered_json json;
  json["nameSv"] = NAME_SV;
  json["nameEn"] = NAME_EN;
  json["version"] = status.version;
  json["gameFound"] = status.game_found;
  json["gameFolder"] = status.game_folder ? nlohmann::ordered_json(*status.game_folder) : nullptr;
  json["archives"] = nlohmann::ordered_json::array();
  for (const ArchiveStatus& archive : status.archives) json["archives"].push_back(archive_summary(archive));
  json["paired"] = paired;
  json["anyPaired"] = !bridge.app->settings_copy().tokens.empty();
  json["port"] = bridge.port.load();
  return json;
}

}  // namespace klangbro
