/*
 * Puts the page API script into a page's top frame and hands the script messages of one named
 * handler to receive_page_message. Each message travels as JSON text beside a sender from
 * make_reply_sender, which holds its own references, so the answer may come after the signal
 * handler has returned.
 */
#include "shell/gtk/page_messages.h"

#include <string>

#include "shell/gtk/page_reply.h"

namespace klangbro::shell::gtk {

namespace {

// The message as JSON text; values JSON cannot hold (functions, cycles) read as null.
std::string message_json(JSCValue* message) {
  char* json = jsc_value_to_json(message, 0);
  std::string text = json ? json : "null";
  g_free(json);
  // A value that cannot be converted leaves an exception pending in the page's context; it is
  // cleared so that later calls there do not find it.
  jsc_context_clear_exception(jsc_value_get_context(message));
  return text;
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  const auto& target = *static_cast<const PageMessageTarget*>(data);
  receive_page_message(target, message_json(message), make_reply_sender(reply, jsc_value_get_context(message)));
  // TRUE tells WebKit that the reply is handled here, even when it is sent later.
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitUserContentManager* manager, PageMessageTarget& target) {
  const std::string script = page_api_script(PageTransport::WebKit);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);

  const std::string handler(PAGE_MESSAGE_HANDLER);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_page_message), &target);
}

}  // namespace klangbro::shell::gtk
