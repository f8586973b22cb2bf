#pragma once
// WebView2's transport of the page protocol: messages arrive through WebMessageReceived, replies go back
// through PostWebMessageAsJson on the window thread.
#include <memory>

#include "shell/page_protocol.h"
#include "shell/windows/com_handler.h"

namespace klangbro::shell::windows {

// The view replies are posted to; emptied when the view goes, so that late answers are dropped.
struct ReplyChannel {
  ComPtr<ICoreWebView2> view;
};

// Adds the page API script at document creation; done runs once the runtime has registered it (or failed
// to). Messages from any other origin than the page's are ignored. The target must outlive the view.
HRESULT connect_page_messages(ICoreWebView2* view, const PageMessageTarget& target, std::weak_ptr<ReplyChannel> channel,
                              std::function<void(HRESULT)> done);

}  // namespace klangbro::shell::windows
