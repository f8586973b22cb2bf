#pragma once
// Finding the page file a request of the program's own origin asks for.
#include <optional>
#include <span>
#include <string_view>

#include "shell/embedded_file.h"

namespace klangbro::shell {

struct PageFile {
  std::string_view content_type;
  std::span<const unsigned char> bytes;
};

// The content type the page's files are served with, by the name's extension.
std::string_view content_type_for(std::string_view file_name);

// The file for a request path such as "/index.html"; "/" means the first page. Only exact names match:
// no folders, no queries, nothing outside the built-in files.
std::optional<PageFile> find_page_file(std::span<const EmbeddedFile> files, std::string_view request_path,
                                       std::string_view first_page);

}  // namespace klangbro::shell
