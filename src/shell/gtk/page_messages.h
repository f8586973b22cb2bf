#pragma once
// The page's one message handler: command calls and title changes, each answered through a reply.
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/page_api.h"

namespace klangbro::shell::gtk {

struct PageMessageTarget {
  CommandHandler on_command;
  std::function<void(const std::string& title)> set_title;
};

// Injects the page API script and registers its handler. The target must outlive the manager.
void connect_page_messages(WebKitUserContentManager* manager, PageMessageTarget& target);

}  // namespace klangbro::shell::gtk
