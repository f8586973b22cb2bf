#pragma once
// The program's half of the page protocol, the same in every web view: a message {id, name, args} from the
// page's script runs a command (or sets the title), and its answer goes back as {id, ok, value | error}.
// A backend supplies only the transport: the message text in, the reply text out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/page_api.h"

namespace klangbro::shell {

struct PageMessageTarget {
  CommandHandler on_command;
  std::function<void(const std::string& title)> set_title;
};

// Sends one reply text back to the page. Called at most once per message, from any thread: a transport
// that may touch its web view only on the window thread takes the reply there itself.
using SendPageReply = std::function<void(std::string reply_json)>;

// Handles one message from the page, called on the window thread. Every message whose id can be read is
// answered exactly once, also when the command drops its answer function unanswered or the message makes
// no sense; a message without a readable id is dropped.
void receive_page_message(const PageMessageTarget& target, std::string_view message_json, SendPageReply send);

// The reply text for a call: {"id":..,"ok":true,"value":..} or {"id":..,"ok":false,"error":..}. A value or
// failure that is not JSON text becomes a refusal saying so.
std::string page_reply_json(std::uint64_t id, const PageAnswer& answer);

// The id a message begins with ({"id":12,...}), read without parsing the rest.
std::optional<std::uint64_t> leading_message_id(std::string_view message_json);

}  // namespace klangbro::shell
