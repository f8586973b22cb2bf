#pragma once
// WebKit's half of the page protocol's way back: the reply to one script message, sent once, from any
// thread, always delivered on the window thread.
#include <webkit2/webkit2.h>

#include "shell/page_protocol.h"

namespace klangbro::shell::gtk {

// Takes its own references to the reply and the context. A sender dropped without having sent anything
// replies null, which the page's script ignores, so that WebKit keeps no reply open.
SendPageReply make_reply_sender(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace klangbro::shell::gtk
