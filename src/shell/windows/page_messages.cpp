/*
 * Joins the page's web messages to the shell's protocol in both directions. connect_page_messages
 * registers the receiving handler first and the page API script second, so the listener is there
 * before a page can use the script. A message goes through on_message, which checks its source and
 * passes the JSON on together with a reply_sender for the answer.
 */
#include "shell/windows/page_messages.h"

#include <string>
#include <utility>

#include "shell/shell.h"
#include "shell/windows/page_origin.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

SendPageReply reply_sender(std::weak_ptr<ReplyChannel> channel) {
  return [channel = std::move(channel)](std::string reply) {
    post_to_window_thread([channel, reply = std::move(reply)] {
      // Locked when the task runs, not when the reply is made: the view may go in between, and an
      // expired channel and an emptied one both drop the reply.
      const auto open = channel.lock();
      if (open && open->view) open->view->PostWebMessageAsJson(to_wide(reply).c_str());
    });
  };
}

HRESULT on_message(const PageMessageTarget& target, const std::weak_ptr<ReplyChannel>& channel,
                   ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  if (FAILED(args->get_Source(&source)) || !is_page_address(take_co_string(source))) return S_OK;
  LPWSTR json = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
  receive_page_message(target, take_co_string(json), reply_sender(channel));
  return S_OK;
}

}  // namespace

HRESULT connect_page_messages(ICoreWebView2* view, const PageMessageTarget& target, std::weak_ptr<ReplyChannel> channel,
                              std::function<void(HRESULT)> done) {
  auto received = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [&target, channel](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return on_message(target, channel, args);
      });
  EventRegistrationToken token{};
  // When this fails, done is never called; the caller learns of it from the returned HRESULT
  // alone.
  if (const HRESULT added = view->add_WebMessageReceived(received.Get(), &token); FAILED(added)) return added;
  const std::wstring script = to_wide(page_api_script(PageTransport::WebView2));
  auto registered = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [done = std::move(done)](HRESULT result, LPCWSTR) {
        done(result);
        return S_OK;
      });
  return view->AddScriptToExecuteOnDocumentCreated(script.c_str(), registered.Get());
}

}  // namespace klangbro::shell::windows
