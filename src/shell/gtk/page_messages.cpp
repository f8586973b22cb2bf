#include "shell/gtk/page_messages.h"

#include <string>

#include "shell/gtk/page_reply.h"

namespace klangbro::shell::gtk {

namespace {

std::string string_property(JSCValue* message, const char* name) {
  JSCValue* property = jsc_value_object_get_property(message, name);
  std::string text;
  if (property && jsc_value_is_string(property)) {
    char* chars = jsc_value_to_string(property);
    text = chars;
    g_free(chars);
  }
  if (property) g_object_unref(property);
  return text;
}

// The arguments as JSON text; values JSON cannot hold (functions, cycles) read as null.
std::string json_property(JSCValue* message, const char* name) {
  JSCValue* property = jsc_value_object_get_property(message, name);
  char* json = property ? jsc_value_to_json(property, 0) : nullptr;
  std::string text = json ? json : "null";
  g_free(json);
  if (property) g_object_unref(property);
  jsc_context_clear_exception(jsc_value_get_context(message));
  return text;
}

void handle_invoke(PageMessageTarget& target, JSCValue* message, const AnswerPage& answer) {
  const std::string name = string_property(message, "name");
  const std::string args = json_property(message, "args");
  if (!target.on_command || !target.on_command(name, args, answer)) {
    answer(PageAnswer::refusal(unknown_command_text(name)));
  }
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto& target = *static_cast<PageMessageTarget*>(data);
  const AnswerPage answer = make_page_answer(reply, jsc_value_get_context(message));
  const std::string kind = jsc_value_is_object(message) ? string_property(message, "kind") : "";
  if (kind == "invoke") {
    handle_invoke(target, message, answer);
  } else if (kind == "title") {
    target.set_title(string_property(message, "text"));
    answer(PageAnswer::value("null"));
  } else {
    answer(PageAnswer::refusal("the program does not understand this message"));
  }
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitUserContentManager* manager, PageMessageTarget& target) {
  const std::string script(page_api_script());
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
