#include "bridge/announce.h"

#include <nlohmann/json.hpp>

#include "bridge/server.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

std::optional<std::uint16_t> port_to_try_first(BridgeState& bridge) {
  const auto port = bridge.app->settings_copy().port;
  if (!port || *port < MIN_REMEMBERED_PORT) return std::nullopt;
  return port;
}

std::string bridge_file_text(std::uint16_t port, std::string_view version, std::uint32_t pid) {
  nlohmann::ordered_json json;
  json["port"] = port;
  json["version"] = version;
  json["pid"] = pid;
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void announce_port(BridgeState& bridge, std::uint16_t port) {
  bridge.port.store(port);
  AppState& app = *bridge.app;
  app.change_settings([&](Settings& settings) { settings.port = port; });
  // Saved at every start, so that a fallback port becomes the first choice next time.
  (void)app.save_settings();
  (void)app.files().create_directories(app.data_dir);
  (void)app.files().write_whole_file(app.data_dir / BRIDGE_FILE_NAME,
                                     bridge_file_text(port, app.version, platform::process_id()), false);
}

void withdraw_announcement(BridgeState& bridge) {
  const std::uint16_t port = bridge.port.load();
  if (port == 0) return;
  AppState& app = *bridge.app;
  const std::filesystem::path file = app.data_dir / BRIDGE_FILE_NAME;
  const auto text = app.files().read_whole_file(file);
  if (text && *text == bridge_file_text(port, app.version, platform::process_id())) (void)app.files().remove_file(file);
}

}  // namespace klangbro
