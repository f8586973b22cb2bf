/*
 * Carries one JSON answer back to the script message that asked for it. make_reply_sender wraps a
 * PendingReply in a callable; its first call, or the destruction of its last copy, moves the
 * references into a Delivery. That is sent at once on the thread that owns the default main
 * context, or else queued there.
 */
#include "shell/gtk/page_reply.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace klangbro::shell::gtk {

namespace {

// Owns one reference to the reply and one to the context; free_delivery gives both back.
struct Delivery {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string json;
};

void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  // Text that is not valid JSON raises an exception in the context. It is cleared and null is sent
  // instead, so the page's call is still answered.
  if (value == nullptr || jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    if (value) g_object_unref(value);
    value = jsc_value_new_null(context);
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean deliver_now(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  send(delivery->reply, delivery->context, delivery->json);
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  webkit_script_message_reply_unref(delivery->reply);
  g_object_unref(delivery->context);
  delete delivery;
}

class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { send_once("null"); }

  void send_once(std::string json) {
    // The exchange is atomic: when two threads call at once, one gets false and sends, the other
    // gets true and leaves. The destructor's null passes the same gate, so it does nothing after a
    // real answer.
    if (sent_.exchange(true)) return;
    auto* delivery = new Delivery{std::exchange(reply_, nullptr), std::exchange(context_, nullptr), std::move(json)};
    // WebKit is only touched from the window thread, and only while its run loop runs: elsewhere the reply
    // is queued for that loop (and never sent if the loop has ended).
    if (g_main_context_is_owner(g_main_context_default())) {
      deliver_now(delivery);
      free_delivery(delivery);
    } else {
      // GLib calls free_delivery once the source is removed, after sending or when the context is
      // torn down.
      g_idle_add_full(G_PRIORITY_DEFAULT, deliver_now, delivery, free_delivery);
    }
  }

 private:
  std::atomic<bool> sent_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

SendPageReply make_reply_sender(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Copies of the callable share this one object, so dropping a single copy does not trigger the
  // null reply.
  auto pending = std::make_shared<PendingReply>(reply, context);
  return [pending](std::string json) { pending->send_once(std::move(json)); };
}

}  // namespace klangbro::shell::gtk
