// Writing settings.json, and the stored form of tokens.
#include "core/state/settings.h"

#include <nlohmann/json.hpp>

#include "core/records/atomic_file.h"
#include "platform/system.h"

namespace klangbro {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string serialize_settings(const Settings& settings) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["gameFolder"] = optional_text(settings.game_folder);
  json["language"] = optional_text(settings.language);
  json["port"] = settings.port ? nlohmann::ordered_json(*settings.port) : nlohmann::ordered_json(nullptr);
  json["tokens"] = nlohmann::ordered_json::array();
  for (const auto& token : settings.tokens) json["tokens"].push_back(token);
  // Two-space layout, "[]" for an empty list, UTF-8 left unescaped; ill-formed bytes become U+FFFD
  // instead of throwing.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> write_settings_file(platform::FileSystem& files, const std::filesystem::path& settings_file,
                                 const Settings& settings) {
  if (settings_file.has_parent_path()) {
    if (auto made = files.create_directories(settings_file.parent_path()); !made)
      return fail(errors::io_at("creating the settings folder", settings_file.parent_path(), made.error()));
  }
  return write_file_atomically(files, settings_file, serialize_settings(settings), "settings");
}

std::string token_digest(std::string_view token) {
  return std::string(TOKEN_DIGEST_PREFIX) + platform::sha256_hex(token);
}

bool is_token_digest(std::string_view text) {
  if (!text.starts_with(TOKEN_DIGEST_PREFIX) || text.size() != TOKEN_DIGEST_PREFIX.size() + 64) return false;
  for (char c : text.substr(TOKEN_DIGEST_PREFIX.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace klangbro
