#include "shell/page_files.h"

#include <algorithm>
#include <array>
#include <utility>

namespace klangbro::shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> CONTENT_TYPES{{
    {".html", "text/html"},
    {".css", "text/css"},
    // Module scripts load only with a JavaScript type.
    {".js", "text/javascript"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".woff2", "font/woff2"},
    {".ico", "image/x-icon"},
}};

}  // namespace

std::array<HeaderLine, 2> page_file_headers(const PageSource& source) {
  return {{{"Content-Security-Policy", source.content_security_policy}, {"Cache-Control", "no-store"}}};
}

std::string_view content_type_for(std::string_view file_name) {
  for (const auto& [extension, type] : CONTENT_TYPES) {
    if (file_name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::optional<PageFile> find_page_file(std::span<const EmbeddedFile> files, std::string_view request_path,
                                       std::string_view first_page) {
  if (!request_path.starts_with('/')) return std::nullopt;
  std::string_view name = request_path.substr(1);
  if (name.empty()) name = first_page;
  const auto found = std::ranges::find(files, name, &EmbeddedFile::name);
  if (found == files.end()) return std::nullopt;
  return PageFile{content_type_for(found->name), found->bytes};
}

}  // namespace klangbro::shell
