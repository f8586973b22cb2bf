#pragma once
// WebKit's transport of the page protocol: one message handler whose replies carry the answers.
#include <webkit2/webkit2.h>

#include "shell/page_protocol.h"

namespace klangbro::shell::gtk {

// Injects the page API script and registers its handler. The target must outlive the manager.
void connect_page_messages(WebKitUserContentManager* manager, PageMessageTarget& target);

}  // namespace klangbro::shell::gtk
