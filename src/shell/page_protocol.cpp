#include "shell/page_protocol.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

namespace klangbro::shell {

namespace {

using Json = nlohmann::json;

// Ids are counted by the page's script; anything above JavaScript's exact integers is not one of them.
constexpr std::uint64_t LARGEST_ID = (std::uint64_t{1} << 53) - 1;

class PendingCall {
 public:
  PendingCall(std::uint64_t id, SendPageReply send) : id_(id), send_(std::move(send)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() { answer(PageAnswer::refusal("the command ended without an answer")); }

  void answer(const PageAnswer& answer) {
    if (answered_.exchange(true)) return;
    send_(page_reply_json(id_, answer));
  }

 private:
  std::uint64_t id_;
  SendPageReply send_;
  std::atomic<bool> answered_{false};
};

AnswerPage answer_once(std::uint64_t id, SendPageReply send) {
  auto pending = std::make_shared<PendingCall>(id, std::move(send));
  return [pending](PageAnswer answer) { pending->answer(answer); };
}

std::optional<std::uint64_t> id_of(const Json& message) {
  const auto found = message.find("id");
  if (found == message.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto id = found->get<std::uint64_t>();
  if (id == 0 || id > LARGEST_ID) return std::nullopt;
  return id;
}

// The arguments as JSON text; absent or null arguments are an empty object.
std::string args_of(const Json& message) {
  const auto found = message.find("args");
  if (found == message.end() || found->is_null()) return "{}";
  return found->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string title_of(std::string_view args_json) {
  const Json args = Json::parse(args_json, nullptr, false);
  if (!args.is_object()) return {};
  const auto text = args.find("text");
  return text != args.end() && text->is_string() ? text->get<std::string>() : std::string{};
}

void handle_call(const PageMessageTarget& target, const std::string& name, const std::string& args,
                 const AnswerPage& answer) {
  if (name == SET_TITLE_MESSAGE) {
    if (target.set_title) target.set_title(title_of(args));
    return answer(PageAnswer::value("null"));
  }
  if (!target.on_command || !target.on_command(name, args, answer)) {
    answer(PageAnswer::refusal(unknown_command_text(name)));
  }
}

}  // namespace

std::optional<std::uint64_t> leading_message_id(std::string_view message_json) {
  constexpr std::string_view PREFIX = R"({"id":)";
  if (!message_json.starts_with(PREFIX)) return std::nullopt;
  message_json.remove_prefix(PREFIX.size());
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(message_json.data(), message_json.data() + message_json.size(), id);
  if (error != std::errc{} || end == message_json.data() || id == 0 || id > LARGEST_ID) return std::nullopt;
  if (end == message_json.data() + message_json.size() || (*end != ',' && *end != '}')) return std::nullopt;
  return id;
}

std::string page_reply_json(std::uint64_t id, const PageAnswer& answer) {
  const std::string head = R"({"id":)" + std::to_string(id);
  const bool json_answer = answer.kind != PageAnswer::Kind::Refusal;
  if (json_answer && !Json::accept(answer.text)) {
    return head + R"(,"ok":false,"error":"the program sent an answer that is not JSON"})";
  }
  // Answers are spliced in as they are: a listing can be large, and it is JSON already.
  switch (answer.kind) {
    case PageAnswer::Kind::Value: return head + R"(,"ok":true,"value":)" + answer.text + "}";
    case PageAnswer::Kind::Failure: return head + R"(,"ok":false,"error":)" + answer.text + "}";
    case PageAnswer::Kind::Refusal: break;
  }
  return head + R"(,"ok":false,"error":)" + Json(answer.text).dump(-1, ' ', false, Json::error_handler_t::replace) +
         "}";
}

void receive_page_message(const PageMessageTarget& target, std::string_view message_json, SendPageReply send) {
  const Json message = Json::parse(message_json, nullptr, false);
  if (message.is_discarded()) {
    // Text the page can send but JSON cannot hold (a lone UTF-16 surrogate) still gets its call refused.
    if (const auto id = leading_message_id(message_json)) {
      answer_once(*id, std::move(send))(PageAnswer::refusal("the program could not read this call"));
    }
    return;
  }
  const auto id = message.is_object() ? id_of(message) : std::nullopt;
  if (!id) return;
  const AnswerPage answer = answer_once(*id, std::move(send));
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string()) {
    return answer(PageAnswer::refusal("the program does not understand this message"));
  }
  handle_call(target, name->get<std::string>(), args_of(message), answer);
}

}  // namespace klangbro::shell
