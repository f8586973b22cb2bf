#pragma once
// Serves the built-in page files from the program's own origin, with the page's security policy, and takes
// the page's calls on that origin's call path.
#include <span>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/page_files.h"
#include "shell/page_protocol.h"

namespace klangbro::shell::gtk {

// What the program's origin answers: the page's files, and its calls.
struct PageOrigin {
  const PageSource& files;
  const PageMessageTarget& calls;
};

// Registers the page scheme as secure and CORS-enabled. The origin must outlive the web context.
void register_page_scheme(WebKitWebContext* context, const PageOrigin& origin);

// The address of a page file, e.g. klangbro://app/index.html.
std::string page_address(std::string_view file_name);

}  // namespace klangbro::shell::gtk
