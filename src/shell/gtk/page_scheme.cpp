/*
 * Answers requests under the page scheme from memory. WebKit calls answer_page_request for each
 * one: the exact call address goes to answer_page_call, anything else is looked up among the
 * built-in files. Found or not, a file request gets a full response with the page's headers. The
 * registered callback keeps a bare pointer to the PageOrigin, which in turn holds references, so
 * the files and the call target must live as long as it does.
 */
#include "shell/gtk/page_scheme.h"

#include <string>

#include "shell/gtk/page_calls.h"
#include "shell/page_call.h"
#include "shell/page_files.h"
#include "shell/window_config.h"

namespace klangbro::shell::gtk {

namespace {

std::string origin_prefix() { return page_origin() + "/"; }

std::optional<PageFile> file_for(const PageSource& source, WebKitURISchemeRequest* request) {
  // Another host under the same scheme would be another origin: it gets nothing.
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(origin_prefix())) return std::nullopt;
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing path is looked up as an empty one; first_page goes along for the lookup to use.
  return find_page_file(source.files, path ? path : "", source.first_page);
}

// The caller owns the result. The names and values are string views, which need not end in a zero
// byte, so each is copied into a string before its c_str is taken.
SoupMessageHeaders* response_headers(const PageSource& source) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const HeaderLine& line : page_file_headers(source)) {
    soup_message_headers_append(headers, std::string(line.name).c_str(), std::string(line.value).c_str());
  }
  return headers;
}

// The whole address must match: with a query or a further path segment it counts as a file
// request.
bool is_call(WebKitURISchemeRequest* request) {
  return std::string_view(webkit_uri_scheme_request_get_uri(request)) == page_origin() + std::string(PAGE_CALL_PATH);
}

void answer_file_request(WebKitURISchemeRequest* request, const PageSource& source) {
  const std::optional<PageFile> file = file_for(source, request);
  // Without a file the span is empty, so the 404 goes out with a body of length 0.
  const std::span<const unsigned char> bytes = file ? file->bytes : std::span<const unsigned char>{};
  // The bytes live in the executable for the whole run: the stream may point at them without a copy.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
  if (file) {
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, std::string(file->content_type).c_str());
  } else {
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  }
  // The response takes over the headers, so they are not freed here. They go on the 404 too, so an
  // error page falls under the same policy.
  webkit_uri_scheme_response_set_http_headers(response, response_headers(source));
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop this function's own references; WebKit holds its own for as long as it still reads
  // the stream.
  g_object_unref(response);
  g_object_unref(stream);
}

void answer_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& origin = *static_cast<const PageOrigin*>(data);
  if (is_call(request)) return answer_page_call(request, origin.calls);
  answer_file_request(request, origin.files);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageOrigin& origin) {
  const std::string scheme(PAGE_SCHEME);
  // The const_cast is there only because GLib's user data is a plain gpointer; answer_page_request
  // turns it back into a const reference.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_page_request, const_cast<PageOrigin*>(&origin),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Built from the same prefix that file_for tests, so an address made here passes that test. The
// name is appended as it is, without percent-encoding.
std::string page_address(std::string_view file_name) { return origin_prefix() + std::string(file_name); }

}  // namespace klangbro::shell::gtk
