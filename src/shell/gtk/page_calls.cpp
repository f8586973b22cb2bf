#include "shell/gtk/page_calls.h"

#include <array>
#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/page_call.h"

namespace klangbro::shell::gtk {

namespace {

struct Response {
  int status = 200;
  std::string reason;
  std::string content_type;
  std::string body;
};

Response json_response(std::string json) { return {200, "OK", "application/json", std::move(json)}; }

Response refusal_response(const PageCallRefusal& refusal) {
  return {refusal.status, std::string(refusal.reason), "text/plain; charset=utf-8", std::string(refusal.text)};
}

void finish(WebKitURISchemeRequest* request, Response response) {
  const gsize size = response.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(response.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), response.reason.c_str());
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

struct Delivery {
  WebKitURISchemeRequest* request;
  Response response;
};

gboolean deliver_now(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  finish(delivery->request, std::move(delivery->response));
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  g_object_unref(delivery->request);
  delete delivery;
}

// The response to one call, sent once from any thread. A call whose reply is never sent (the protocol
// drops a message without a readable id) is refused, so that WebKit keeps no request open.
class PendingResponse {
 public:
  explicit PendingResponse(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  PendingResponse(const PendingResponse&) = delete;
  PendingResponse& operator=(const PendingResponse&) = delete;
  ~PendingResponse() { send_once(refusal_response(unreadable_call_refusal())); }

  void send_once(Response response) {
    if (sent_.exchange(true)) return;
    auto* delivery = new Delivery{std::exchange(request_, nullptr), std::move(response)};
    // WebKit is only touched from the window thread, and only while its run loop runs: elsewhere the
    // response is queued for that loop (and never sent if the loop has ended).
    if (g_main_context_is_owner(g_main_context_default())) {
      deliver_now(delivery);
      free_delivery(delivery);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, deliver_now, delivery, free_delivery);
    }
  }

 private:
  std::atomic<bool> sent_{false};
  WebKitURISchemeRequest* request_;
};

// The origin a call comes from. WebKit sends no Origin header with requests to the program's own scheme;
// then the call comes from the page its web view shows, which can only be of the program's own origin or
// of none (the view navigates nowhere else).
std::optional<std::string> origin_of(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr) return origin;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  if (shown == nullptr || !std::string_view(shown).starts_with(page_origin() + "/")) return std::nullopt;
  return page_origin();
}

// The body, or the refusal of a body that cannot be read or is larger than a call may be. The body is in
// the program's memory already when the request arrives, so it is read at once.
std::expected<std::string, PageCallRefusal> body_of(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return std::unexpected(unreadable_call_refusal());
  std::string body;
  std::array<char, 16 * 1024> chunk{};
  std::expected<std::string, PageCallRefusal> result;
  for (;;) {
    const gssize count = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
    if (count < 0) {
      result = std::unexpected(unreadable_call_refusal());
      break;
    }
    if (count == 0) {
      result = std::move(body);
      break;
    }
    if (body.size() + static_cast<std::size_t>(count) > PAGE_CALL_BODY_LIMIT) {
      result = std::unexpected(body_too_large_refusal());
      break;
    }
    body.append(chunk.data(), static_cast<std::size_t>(count));
  }
  g_object_unref(stream);
  return result;
}

}  // namespace

void inject_page_api(WebKitUserContentManager* manager) {
  const std::string script = page_api_script(PageTransport::WebKit);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
}

void answer_page_call(WebKitURISchemeRequest* request, const PageMessageTarget& target) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::optional<std::string> origin = origin_of(request);
  if (const auto refusal = refuse_page_call(method ? method : "", origin)) {
    return finish(request, refusal_response(*refusal));
  }
  const std::expected<std::string, PageCallRefusal> body = body_of(request);
  if (!body) return finish(request, refusal_response(body.error()));
  auto pending = std::make_shared<PendingResponse>(request);
  receive_page_message(target, *body,
                       [pending](std::string reply_json) { pending->send_once(json_response(std::move(reply_json))); });
}

}  // namespace klangbro::shell::gtk
