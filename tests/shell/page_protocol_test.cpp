#include "shell/page_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace klangbro::shell {
namespace {

// Records every reply; commands answer as the name says.
struct Recorder {
  std::vector<std::string> replies;
  std::vector<std::string> titles;
  std::vector<std::string> args_seen;
  AnswerPage kept;

  PageMessageTarget target() {
    return {[this](std::string_view name, std::string_view args, AnswerPage answer) {
              args_seen.emplace_back(args);
              if (name == "echo")
                answer(PageAnswer::value(std::string(args)));
              else if (name == "keep")
                kept = std::move(answer);
              else if (name == "drop")
                return true;
              else if (name == "not_json")
                answer(PageAnswer::value("{oops"));
              else
                return false;
              return true;
            },
            [this](const std::string& title) { titles.push_back(title); }};
  }

  void receive(std::string_view message) {
    receive_page_message(target(), message, [this](std::string reply) { replies.push_back(std::move(reply)); });
  }
};

TEST(PageProtocol, AnswersEachReadableMessageOnceWithItsId) {
  struct Case {
    std::string message;
    std::optional<std::string> reply;
  };
  const Case cases[] = {
      {R"({"id":1,"name":"echo","args":{"a":"å"}})", R"({"id":1,"ok":true,"value":{"a":"å"}})"},
      {R"({"id":2,"name":"echo"})", R"({"id":2,"ok":true,"value":{}})"},
      {R"({"id":3,"name":"echo","args":null})", R"({"id":3,"ok":true,"value":{}})"},
      {R"({"id":4,"name":"echo","args":[1,2]})", R"({"id":4,"ok":true,"value":[1,2]})"},
      {R"({"id":5,"name":"nothing","args":{}})",
       R"({"id":5,"ok":false,"error":"the program has no command named `nothing`"})"},
      {R"({"id":6,"name":"drop","args":{}})", R"({"id":6,"ok":false,"error":"the command ended without an answer"})"},
      {R"({"id":7,"name":"not_json","args":{}})",
       R"({"id":7,"ok":false,"error":"the program sent an answer that is not JSON"})"},
      {R"({"id":8,"args":{}})", R"({"id":8,"ok":false,"error":"the program does not understand this message"})"},
      {R"({"id":9,"name":7})", R"({"id":9,"ok":false,"error":"the program does not understand this message"})"},
      // A lone surrogate is text the page can send but JSON readers refuse: the call is still refused.
      {R"({"id":10,"name":"echo","args":{"t":"\ud800"}})",
       R"({"id":10,"ok":false,"error":"the program could not read this call"})"},
      {R"({"id":9007199254740991,"name":"echo"})", R"({"id":9007199254740991,"ok":true,"value":{}})"},
      // Without an id there is nobody to answer.
      {R"({"name":"echo","args":{}})", std::nullopt},
      {R"({"id":0,"name":"echo"})", std::nullopt},
      {R"({"id":-1,"name":"echo"})", std::nullopt},
      {R"({"id":1.5,"name":"echo"})", std::nullopt},
      {R"({"id":"1","name":"echo"})", std::nullopt},
      {R"({"id":9007199254740992,"name":"echo"})", std::nullopt},
      {R"([1,"echo",{}])", std::nullopt},
      {"null", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    recorder.receive(c.message);
    if (c.reply) {
      ASSERT_EQ(recorder.replies.size(), 1U) << c.message;
      EXPECT_EQ(recorder.replies[0], *c.reply) << c.message;
    } else {
      EXPECT_TRUE(recorder.replies.empty()) << c.message;
    }
  }
}

TEST(PageProtocol, FailuresAndRefusalsAreSentAsObjectsAndText) {
  EXPECT_EQ(page_reply_json(3, PageAnswer::failure(R"({"code":"NO_GAME","message":"m"})")),
            R"({"id":3,"ok":false,"error":{"code":"NO_GAME","message":"m"}})");
  EXPECT_EQ(page_reply_json(4, PageAnswer::refusal("say \"no\"\n")), R"({"id":4,"ok":false,"error":"say \"no\"\n"})");
  EXPECT_EQ(page_reply_json(5, PageAnswer::value("null")), R"({"id":5,"ok":true,"value":null})");
  EXPECT_EQ(page_reply_json(6, PageAnswer::failure("")),
            R"({"id":6,"ok":false,"error":"the program sent an answer that is not JSON"})");
  // Text that is not UTF-8 still makes a reply the page can read.
  EXPECT_EQ(page_reply_json(7, PageAnswer::refusal("bad \xff")),
            "{\"id\":7,\"ok\":false,\"error\":\"bad \xEF\xBF\xBD\"}");
}

TEST(PageProtocol, SetTitleReachesTheWindowAndResolves) {
  Recorder recorder;
  recorder.receive(R"({"id":1,"name":"companion.setTitle","args":{"text":"Klangbro för datorn"}})");
  recorder.receive(R"({"id":2,"name":"companion.setTitle","args":{"text":5}})");
  EXPECT_EQ(recorder.titles, (std::vector<std::string>{"Klangbro för datorn", ""}));
  EXPECT_EQ(recorder.replies,
            (std::vector<std::string>{R"({"id":1,"ok":true,"value":null})", R"({"id":2,"ok":true,"value":null})"}));
  EXPECT_TRUE(recorder.args_seen.empty()) << "the title never reaches the commands";
}

TEST(PageProtocol, AnAnswerKeptForLaterIsSentOnceFromAnyThread) {
  Recorder recorder;
  recorder.receive(R"({"id":12,"name":"keep","args":{}})");
  EXPECT_TRUE(recorder.replies.empty());
  std::thread([answer = recorder.kept] {
    answer(PageAnswer::value("\"later\""));
    answer(PageAnswer::value("\"again\""));
  }).join();
  recorder.kept = nullptr;
  EXPECT_EQ(recorder.replies, (std::vector<std::string>{R"({"id":12,"ok":true,"value":"later"})"}));
}

TEST(PageProtocol, ReadsTheLeadingIdOnly) {
  EXPECT_EQ(leading_message_id(R"({"id":42,"name":"x"})"), 42U);
  EXPECT_EQ(leading_message_id(R"({"id":42})"), 42U);
  EXPECT_EQ(leading_message_id(R"({"id":42)"), std::nullopt);
  EXPECT_EQ(leading_message_id(R"({"id":4x2})"), std::nullopt);
  EXPECT_EQ(leading_message_id(R"({"name":"x","id":42})"), std::nullopt);
  EXPECT_EQ(leading_message_id(R"({"id":0,"name":"x"})"), std::nullopt);
  EXPECT_EQ(leading_message_id(R"({"id":-3,"name":"x"})"), std::nullopt);
  EXPECT_EQ(leading_message_id(R"({"id":99999999999999999999999,"name":"x"})"), std::nullopt);
}

}  // namespace
}  // namespace klangbro::shell
