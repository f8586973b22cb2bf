#pragma once
// What the page can reach: window.companion.invoke(name, args) and window.companion.setTitle(text).
#include <functional>
#include <string>
#include <string_view>

namespace klangbro::shell {

// How a command call ends for the page.
struct PageAnswer {
  enum class Kind {
    Value,    // the Promise resolves with the JSON value in text
    Failure,  // the Promise rejects with the JSON value in text (a failure object)
    Refusal,  // the Promise rejects with text as a plain string
  };
  Kind kind = Kind::Value;
  std::string text;

  static PageAnswer value(std::string json) { return {Kind::Value, std::move(json)}; }
  static PageAnswer failure(std::string json) { return {Kind::Failure, std::move(json)}; }
  static PageAnswer refusal(std::string text) { return {Kind::Refusal, std::move(text)}; }
};

// Answers one call. May be called from any thread, once; a call that is never answered is refused.
using AnswerPage = std::function<void(PageAnswer)>;

// Runs the named command with its arguments as JSON text (an object unless the page passed something
// else). Returns false for a name it does not know; the shell then refuses the call itself. Called on the
// window thread.
using CommandHandler = std::function<bool(std::string_view name, std::string_view args_json, AnswerPage answer)>;

// How the injected script reaches the program in each web view.
enum class PageTransport {
  WebKit,    // fetch: a POST of each call to the page's own origin (PAGE_CALL_PATH), answered by its response
  WebView2,  // window.chrome.webview: postMessage out, 'message' events back
};

// The message name setTitle sends; no command has a dot in its name.
inline constexpr std::string_view SET_TITLE_MESSAGE = "companion.setTitle";

// Injected before any page script: defines window.companion over the transport. Each call is sent as
// {id, name, args} and settled by the reply {id, ok, value | error} with the same id. The script keeps its
// own references to the transport, so that nothing the page does later changes what invoke talks to.
std::string page_api_script(PageTransport transport);

// The shell's own refusal of a command name that nothing answers.
std::string unknown_command_text(std::string_view name);

}  // namespace klangbro::shell
