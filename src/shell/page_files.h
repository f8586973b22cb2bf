#pragma once
// Finding the page file a request of the program's own origin asks for.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "shell/embedded_file.h"

namespace klangbro::shell {

// The built-in page a window serves: its files, the file "/" means, and the policy sent with every file.
struct PageSource {
  std::span<const EmbeddedFile> files;
  std::string_view first_page;
  std::string_view content_security_policy;
};

struct PageFile {
  std::string_view content_type;
  std::span<const unsigned char> bytes;
};

struct HeaderLine {
  std::string_view name;
  std::string_view value;
};

// The headers every page file (and the refusal of a missing one) is sent with, besides its content type:
// the page's security policy, and no caching, so that a new program version never shows an old page.
std::array<HeaderLine, 2> page_file_headers(const PageSource& source);

// The content type the page's files are served with, by the name's extension.
std::string_view content_type_for(std::string_view file_name);

// The file for a request path such as "/index.html"; "/" means the first page. Only exact names match:
// no folders, no queries, nothing outside the built-in files.
std::optional<PageFile> find_page_file(std::span<const EmbeddedFile> files, std::string_view request_path,
                                       std::string_view first_page);

}  // namespace klangbro::shell
