// Steam's libraryfolders.vdf: only its "path" lines matter.
#include "core/state/game_search.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

std::optional<std::string> folder_on_line(std::string_view line) {
  constexpr std::string_view PATH_KEY = "\"path\"";
  line = platform::trim_unicode_space(line);
  if (!line.starts_with(PATH_KEY)) return std::nullopt;
  line = platform::trim_unicode_space(line.substr(PATH_KEY.size()));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  if (line.empty() || !line.ends_with('"')) return std::nullopt;
  line.remove_suffix(1);
  std::string folder;
  for (std::size_t i = 0; i < line.size(); ++i) {
    folder.push_back(line[i]);
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') ++i;
  }
  return folder;
}

}  // namespace

std::vector<std::string> parse_library_folders(std::string_view vdf_text) {
  std::vector<std::string> folders;
  while (!vdf_text.empty()) {
    const auto end = vdf_text.find('\n');
    const auto line = vdf_text.substr(0, end);
    if (auto folder = folder_on_line(line)) folders.push_back(std::move(*folder));
    if (end == std::string_view::npos) break;
    vdf_text.remove_prefix(end + 1);
  }
  return folders;
}

}  // namespace klangbro
