/*
 * Gives each of the two archives its file name and JSON name, and reads text back into an archive.
 */
#include "core/base/archive.h"

#include <string>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace klangbro {

std::string_view archive_file_name(Archive archive) {
  return archive == Archive::WeaponsPlayer ? "WEAPONS_PLAYER.rpf" : "RESIDENT.rpf";
}

std::string_view archive_json_name(Archive archive) {
  return archive == Archive::WeaponsPlayer ? "weaponsPlayer" : "resident";
}

std::optional<Archive> parse_archive(std::string_view text) {
  std::string name = platform::fold_ascii_case(platform::trim_unicode_space(text));
  constexpr std::string_view SUFFIX = ".rpf";
  // The text is already folded, so "Resident.RPF" matches too. Only one ending is dropped:
  // "resident.rpf.rpf" yields nothing.
  if (name.ends_with(SUFFIX)) name.resize(name.size() - SUFFIX.size());
  if (name == "weapons_player") return Archive::WeaponsPlayer;
  if (name == "resident") return Archive::Resident;
  return std::nullopt;
}

}  // namespace klangbro
