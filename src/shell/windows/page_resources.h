#pragma once
// Serves the built-in page files on the page's origin through WebResourceRequested, with the page's
// content security policy as a header.
#include <span>
#include <string>
#include <string_view>

#include "shell/page_files.h"
#include "shell/windows/webview2.h"

namespace klangbro::shell::windows {

// The response headers of a served file, as WebView2 takes them (lines separated by CR LF).
std::string page_response_headers(std::string_view content_type, const PageSource& source);

// Answers every request on the page's origin from the source, which must outlive the view.
HRESULT serve_page_files(ICoreWebView2* view, ICoreWebView2Environment* environment, const PageSource& source);

}  // namespace klangbro::shell::windows
