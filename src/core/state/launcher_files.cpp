// Epic's manifests and Heroic's list of installed games, read with nlohmann's parser without exceptions.
#include "core/state/launcher_files.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 2> GAME_APP_NAMES{
    "9d2d0eb64d5c44529cece33fe2a46482",  // the first edition
    "8769e24080ea413b8ebca3f1b8c50951",  // Enhanced
};
constexpr std::array<std::string_view, 5> GAME_TITLES{"grand theft auto v", "gta v", "gtav", "gta 5", "gta5"};

// Expects folded text, so capitals are not tested. Bytes outside ASCII count as neither and
// therefore end a word.
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::optional<Json> json_object(std::string_view text) {
  Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;  // a parse failure is "discarded", not an object
  return json;
}

// A value of another type is treated like an absent one, which keeps get from being called on a
// mismatched type.
std::optional<std::string> text_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An absent or non-boolean flag reads as false, so an entry that lacks it is not rejected for
// that.
bool is_true_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

bool names_the_game(std::string_view title) {
  // "grand-theft-auto-v-enhanced" becomes "grand theft auto v enhanced": the 18-character name
  // fits and a space follows, so it matches. In "Grand Theft Auto Vice City" an "i" follows the
  // same 18 characters, so it does not.
  std::string folded = platform::fold_ascii_case(platform::trim_unicode_space(title));
  for (char& c : folded)
    if (c == '-' || c == '_') c = ' ';
  for (auto name : GAME_TITLES) {
    if (!folded.starts_with(name)) continue;
    if (folded.size() == name.size() || !is_letter_or_digit(folded[name.size()])) return true;
  }
  return false;
}

bool is_game_app_name(std::string_view app_name) {
  return std::ranges::find(GAME_APP_NAMES, app_name) != GAME_APP_NAMES.end();
}

std::optional<std::string> epic_game_location(std::string_view manifest) {
  const auto item = json_object(manifest);
  if (!item) return std::nullopt;
  const auto app = text_at(*item, "AppName");
  // An add-on names another app as its main game. A manifest without MainGameAppName is refused
  // too, as an empty optional never equals a filled one.
  if (!app || text_at(*item, "MainGameAppName") != app || is_true_at(*item, "bIsIncompleteInstall"))
    return std::nullopt;
  const auto title = text_at(*item, "DisplayName");
  // A known app name is enough by itself; the title is the fallback for an app name not in the
  // list.
  if (!is_game_app_name(*app) && !(title && names_the_game(*title))) return std::nullopt;
  auto location = text_at(*item, "InstallLocation");
  if (!location || location->empty()) return std::nullopt;
  return location;
}

std::vector<std::string> heroic_game_paths(std::string_view installed) {
  const auto games = json_object(installed);
  if (!games) return {};
  std::vector<std::string> paths;
  for (const auto& [app, entry] : games->items()) {
    // An unsuitable entry is skipped by itself, and the remaining entries are still read.
    if (!entry.is_object() || is_true_at(entry, "is_dlc")) continue;
    const auto title = text_at(entry, "title");
    if (!is_game_app_name(app) && !(title && names_the_game(*title))) continue;
    auto place = text_at(entry, "install_path");
    if (place && !place->empty()) paths.push_back(std::move(*place));
  }
  return paths;
}

}  // namespace klangbro
