// Opens the real window on a check page and exits with 0 when the page reports that every check passed.
// The page proves the content security policy, the page API and the navigation rules from inside.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "shell/window_config.h"

namespace klangbro::shell {
std::span<const EmbeddedFile> window_check_page_files();
}

namespace {

using klangbro::shell::PageAnswer;

[[noreturn]] void finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

void report(std::string_view json_text) {
  const auto report = nlohmann::json::parse(json_text);
  std::printf("origin: %s\n", report.value("origin", "").c_str());
  for (const auto& violation : report["violations"]) std::printf("violation: %s\n", violation.dump().c_str());
  for (const auto& failure : report["failures"]) std::printf("FAILED: %s\n", failure.get<std::string>().c_str());
  finish(report["failures"].empty() ? 0 : 1);
}

bool answer_check_command(std::string_view name, std::string_view args, klangbro::shell::AnswerPage answer) {
  if (name == "echo") {
    answer(PageAnswer::value(std::string(args)));
  } else if (name == "fail") {
    answer(PageAnswer::failure(R"({"code":"NO_GAME","message":"the game was not found"})"));
  } else if (name == "refuse") {
    answer(PageAnswer::refusal("plain refusal"));
  } else if (name == "answer_from_thread") {
    std::thread([answer] { answer(PageAnswer::value(R"("from another thread")")); }).detach();
  } else if (name == "drop") {
    // Dropped unanswered: the shell must still settle the page's Promise.
  } else if (name == "report") {
    report(args);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(90));
    std::fprintf(stderr, "FAILED: the page sent no report\n");
    finish(3);
  }).detach();

  const klangbro::shell::ShellContext context{klangbro::shell::MAIN_WINDOW,
                                              klangbro::shell::window_check_page_files(), {}};
  auto ran = klangbro::shell::run_shell(context, {answer_check_command, nullptr});
  if (!ran) std::fprintf(stderr, "FAILED: %s\n", ran.error().c_str());
  finish(4);
}
