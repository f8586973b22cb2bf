/*
 * Answers the page's requests from files held in memory. serve_page_files sets a filter for the
 * page's origin and registers the handler, and answer then looks up each request's path and builds
 * the response: 200 with the file's bytes, or 404 with an empty body. Both kinds take their
 * headers from page_response_headers.
 */
#include "shell/windows/page_resources.h"

#include <shlwapi.h>

#include <optional>

#include "shell/page_files.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/page_origin.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

// The path of an address on the page's origin, without query or fragment: "/index.html".
std::string request_path(std::string_view address) {
  std::string_view path = address.substr(PAGE_ORIGIN.size());
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

HRESULT answer(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
               const PageSource& source) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(&request))) return S_OK;
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  const std::string address = take_co_string(uri);
  if (!is_page_address(address)) return S_OK;

  const std::optional<PageFile> file = find_page_file(source.files, request_path(address), source.first_page);
  const std::span<const unsigned char> bytes = file ? file->bytes : std::span<const unsigned char>{};
  ComPtr<IStream> content;
  // SHCreateMemStream copies the bytes and returns a reference of its own, which Attach takes over
  // without adding another. Without a file the stream is empty.
  content.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  const std::wstring headers =
      to_wide(page_response_headers(file ? file->content_type : "text/plain; charset=utf-8", source));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = environment->CreateWebResourceResponse(content.Get(), file ? 200 : 404,
                                                              file ? L"OK" : L"Not Found", headers.c_str(), &response);
  if (FAILED(made)) return made;
  return args->put_Response(response.Get());
}

}  // namespace

std::string page_response_headers(std::string_view content_type, const PageSource& source) {
  std::string headers = "Content-Type: " + std::string(content_type);
  for (const HeaderLine& line : page_file_headers(source)) {
    // The break stands before each line, so the text does not end in CR LF.
    headers += "\r\n" + std::string(line.name) + ": " + std::string(line.value);
  }
  return headers;
}

HRESULT serve_page_files(ICoreWebView2* view, ICoreWebView2Environment* environment, const PageSource& source) {
  const std::wstring filter = to_wide(std::string(PAGE_ORIGIN) + "/*");
  const HRESULT filtered = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(filtered)) return filtered;
  // The handler holds its own reference to the environment, which it needs for each response long
  // after this function has returned.
  ComPtr<ICoreWebView2Environment> kept(environment);
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      [kept, &source](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return answer(kept.Get(), args, source);
      });
  EventRegistrationToken token{};
  return view->add_WebResourceRequested(handler.Get(), &token);
}

}  // namespace klangbro::shell::windows
