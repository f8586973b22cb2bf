// Reading settings.json. Anything short of a fully valid file gives the default record.
#include <array>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/state/settings.h"
#include "core/base/strict_json.h"
#include "platform/files.h"

namespace klangbro {
namespace {

using Json = nlohmann::json;

bool take_optional_text(const Json& value, std::optional<std::string>& field) {
  if (value.is_null()) {
    field.reset();
    return true;
  }
  if (!value.is_string()) return false;
  field = value.get<std::string>();
  return true;
}

bool take_port(const Json& value, std::optional<std::uint16_t>& field) {
  if (value.is_null()) {
    field.reset();
    return true;
  }
  // Only integers count: 8080.0 or 1e3 are numbers of another kind.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > 65535) return false;
    field = static_cast<std::uint16_t>(number);
    return true;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || number > 65535) return false;
    field = static_cast<std::uint16_t>(number);
    return true;
  }
  return false;
}

bool take_tokens(const Json& value, std::vector<std::string>& field) {
  if (!value.is_array()) return false;
  std::vector<std::string> tokens;
  for (const auto& token : value) {
    if (!token.is_string()) return false;
    tokens.push_back(token.get<std::string>());
  }
  field = std::move(tokens);
  return true;
}

using FieldReader = std::function<bool(const Json&, Settings&)>;

struct Field {
  std::string_view key;
  FieldReader read;
};

// In the order of the record, which is also the order of the array form.
const std::array<Field, 4>& fields() {
  static const std::array<Field, 4> table{{
      {"gameFolder", [](const Json& v, Settings& s) { return take_optional_text(v, s.game_folder); }},
      {"language", [](const Json& v, Settings& s) { return take_optional_text(v, s.language); }},
      {"port", [](const Json& v, Settings& s) { return take_port(v, s.port); }},
      {"tokens", [](const Json& v, Settings& s) { return take_tokens(v, s.tokens); }},
  }};
  return table;
}

std::optional<Settings> from_object(const Json& object) {
  Settings settings;
  for (const auto& field : fields()) {
    const auto member = object.find(std::string(field.key));
    if (member != object.end() && !field.read(*member, settings)) return std::nullopt;
  }
  return settings;
}

std::optional<Settings> from_array(const Json& array) {
  if (array.size() > fields().size()) return std::nullopt;
  Settings settings;
  for (std::size_t i = 0; i < array.size(); ++i)
    if (!fields()[i].read(array[i], settings)) return std::nullopt;
  return settings;
}

std::optional<Settings> parse_settings(std::string_view text) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  // The parser would skip a byte-order mark of its own accord; only one is allowed, and we took it.
  if (text.starts_with(BYTE_ORDER_MARK)) return std::nullopt;
  // Only the top level: members with unknown keys are skipped whatever their value.
  const std::optional<Json> value = parse_strict_json(text, DuplicateKeys::RefusedAtTopLevel);
  if (!value) return std::nullopt;
  if (value->is_object()) return from_object(*value);
  if (value->is_array()) return from_array(*value);
  return std::nullopt;
}

void store_tokens_as_digests(Settings& settings) {
  for (auto& token : settings.tokens)
    if (!is_token_digest(token)) token = token_digest(token);
}

}  // namespace

Settings load_settings(platform::FileSystem& files, const std::filesystem::path& settings_file) {
  const auto bytes = files.read_whole_file(settings_file);
  if (!bytes) return {};
  auto settings = parse_settings(*bytes);
  if (!settings) return {};
  store_tokens_as_digests(*settings);
  return *settings;
}

}  // namespace klangbro
