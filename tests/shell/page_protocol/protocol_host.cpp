// The program's half of the page protocol on standard input and output, for the page-side script's test in
// Chromium: "protocol_host script webkit|webview2" prints the injected script; "protocol_host serve" reads
// one message per line and writes one reply per line, answering a few test commands.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/page_protocol.h"

namespace {

using klangbro::shell::AnswerPage;
using klangbro::shell::PageAnswer;

std::mutex output_lock;
std::string last_title;

void write_line(const std::string& line) {
  const std::scoped_lock lock(output_lock);
  std::cout << line << '\n' << std::flush;
}

// "later" answers from another thread after "ms" milliseconds, so that answers overtake each other.
void answer_later(std::string_view args, AnswerPage answer) {
  const auto request = nlohmann::json::parse(args);
  const auto delay = std::chrono::milliseconds(request.at("ms").get<int>());
  std::thread([delay, value = request.at("value").dump(), answer = std::move(answer)] {
    std::this_thread::sleep_for(delay);
    answer(PageAnswer::value(value));
  }).detach();
}

bool answer_test_command(std::string_view name, std::string_view args, AnswerPage answer) {
  if (name == "echo") {
    answer(PageAnswer::value(std::string(args)));
  } else if (name == "fail") {
    answer(PageAnswer::failure(R"({"code":"TOO_LONG","message":"the replacement is too long","extra":3,"max":9})"));
  } else if (name == "refuse") {
    answer(PageAnswer::refusal("plain refusal"));
  } else if (name == "later") {
    answer_later(args, std::move(answer));
  } else if (name == "drop") {
    // Dropped unanswered: the protocol must still settle the page's Promise.
  } else if (name == "title") {
    answer(PageAnswer::value(nlohmann::json(last_title).dump()));
  } else {
    return false;
  }
  return true;
}

int serve() {
  const klangbro::shell::PageMessageTarget target{answer_test_command,
                                                  [](const std::string& title) { last_title = title; }};
  std::string line;
  while (std::getline(std::cin, line)) klangbro::shell::receive_page_message(target, line, write_line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve") return serve();
  if (mode == "script" && argc > 2) {
    const std::string transport = argv[2];
    if (transport == "webkit" || transport == "webview2") {
      std::cout << klangbro::shell::page_api_script(transport == "webkit" ? klangbro::shell::PageTransport::WebKit
                                                                          : klangbro::shell::PageTransport::WebView2);
      return 0;
    }
  }
  std::fputs("usage: protocol_host serve | protocol_host script webkit|webview2\n", stderr);
  return 2;
}
