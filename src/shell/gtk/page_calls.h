#pragma once
// WebKit's transport of the page protocol: the page's calls arrive as POST requests to its own origin's call
// path, each answered by its own response.
#include <webkit2/webkit2.h>

#include "shell/page_protocol.h"

namespace klangbro::shell::gtk {

// Injects the page API script, which sends its calls to the call path.
void inject_page_api(WebKitUserContentManager* manager);

// Answers one request to the call path: a refusal status, or the reply of the call it carries once the
// command answers (from any thread; delivered on the window thread). The target must outlive the view.
void answer_page_call(WebKitURISchemeRequest* request, const PageMessageTarget& target);

}  // namespace klangbro::shell::gtk
