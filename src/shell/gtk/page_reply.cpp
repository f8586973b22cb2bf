#include "shell/gtk/page_reply.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace klangbro::shell::gtk {

namespace {

struct Delivery {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PageAnswer answer;
};

// The payload of the reply, or nothing when an answer meant to be JSON is not.
JSCValue* payload_of(JSCContext* context, const PageAnswer& answer) {
  if (answer.kind == PageAnswer::Kind::Refusal) return jsc_value_new_string(context, answer.text.c_str());
  JSCValue* value = jsc_value_new_from_json(context, answer.text.c_str());
  if (value == nullptr || jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    if (value) g_object_unref(value);
    return nullptr;
  }
  return value;
}

// The page's script turns {ok: false, error} into a rejection with the error as it is.
void send(WebKitScriptMessageReply* reply, JSCContext* context, const PageAnswer& answer) {
  JSCValue* payload = payload_of(context, answer);
  bool ok = answer.kind == PageAnswer::Kind::Value;
  if (payload == nullptr) {
    payload = jsc_value_new_string(context, "the program sent an answer that is not JSON");
    ok = false;
  }
  JSCValue* result = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* flag = jsc_value_new_boolean(context, ok);
  jsc_value_object_set_property(result, "ok", flag);
  jsc_value_object_set_property(result, ok ? "value" : "error", payload);
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(flag);
  g_object_unref(payload);
  g_object_unref(result);
}

gboolean deliver_now(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  send(delivery->reply, delivery->context, delivery->answer);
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
  ~PendingReply() { answer(PageAnswer::refusal("the command ended without an answer")); }

  void answer(PageAnswer answer) {
    if (answered_.exchange(true)) return;
    auto* delivery = new Delivery{std::exchange(reply_, nullptr), std::exchange(context_, nullptr), std::move(answer)};
    // WebKit is only touched from the window thread, and only while its run loop runs: elsewhere the reply
    // is queued for that loop (and never sent if the loop has ended).
    if (g_main_context_is_owner(g_main_context_default())) {
      deliver_now(delivery);
      free_delivery(delivery);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, deliver_now, delivery, free_delivery);
    }
  }

 private:
  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

AnswerPage make_page_answer(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  return [pending](PageAnswer answer) { pending->answer(std::move(answer)); };
}

}  // namespace klangbro::shell::gtk
