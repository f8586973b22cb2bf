#pragma once
// One pending reply to the page: answered once, from any thread, always delivered on the window thread.
#include <webkit2/webkit2.h>

#include "shell/page_api.h"

namespace klangbro::shell::gtk {

// Takes its own references to the reply and the context. An answer function dropped without having been
// called refuses the call, so that the page's Promise never hangs.
AnswerPage make_page_answer(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace klangbro::shell::gtk
