// Inside a Wine prefix: Windows paths mapped onto its drives, its default install folders and Epic's manifests.
#include <algorithm>

#include "core/state/launcher_files.h"
#include "core/state/launcher_places.h"
#include "platform/ascii_case.h"
#include "platform/files.h"

namespace klangbro {

using std::filesystem::path;

std::optional<path> path_in_wine_prefix(const path& prefix, std::string_view windows_path) {
  if (windows_path.size() < 2 || windows_path[1] != ':') return std::nullopt;
  const char letter = platform::fold_ascii_case(windows_path[0]);
  if (letter < 'a' || letter > 'z') return std::nullopt;
  path place = letter == 'c' ? prefix / "drive_c" : prefix / "dosdevices" / (std::string{letter} + ":");
  std::string_view rest = windows_path.substr(2);
  while (!rest.empty()) {
    const auto end = rest.find_first_of("\\/");
    const auto part = rest.substr(0, end);
    if (!part.empty()) place /= platform::path_from_text(part);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return place;
}

std::vector<std::string> epic_manifest_locations(platform::FileSystem& files, const path& folder) {
  auto entries = files.list_directory(folder);
  if (!entries) return {};
  std::vector<path> manifests;
  for (const auto& entry : *entries)
    if (entry.regular && entry.full_path.extension() == ".item") manifests.push_back(entry.full_path);
  std::ranges::sort(manifests);
  std::vector<std::string> locations;
  for (const auto& manifest : manifests) {
    const auto text = files.read_whole_file(manifest);
    if (!text) continue;
    if (auto location = epic_game_location(*text)) locations.push_back(std::move(*location));
  }
  return locations;
}

void add_wine_prefix(platform::FileSystem& files, const path& prefix, FoundThrough through,
                     std::vector<GameCandidate>& candidates) {
  const auto add = [&](std::string_view windows_path) {
    if (auto place = path_in_wine_prefix(prefix, windows_path)) candidates.push_back({std::move(*place), through});
  };
  for (auto folder : platform::WINDOWS_GAME_FOLDERS) add(folder);
  if (const auto manifests = path_in_wine_prefix(prefix, platform::WINDOWS_EPIC_MANIFESTS))
    for (const auto& location : epic_manifest_locations(files, *manifests)) add(location);
}

}  // namespace klangbro
