#pragma once
// Serves the built-in page files from the program's own origin, with the page's security policy.
#include <span>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/page_files.h"

namespace klangbro::shell::gtk {

// Registers the page scheme as secure and CORS-enabled. The source must outlive the web context.
void register_page_scheme(WebKitWebContext* context, const PageSource& source);

// The address of a page file, e.g. klangbro://app/index.html.
std::string page_address(std::string_view file_name);

}  // namespace klangbro::shell::gtk
