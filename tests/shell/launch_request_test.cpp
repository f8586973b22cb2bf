#include "shell/launch_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace klangbro::shell {
namespace {

TEST(LaunchArguments, OnlyNothingOrTheOpenLinkStartsTheProgram) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool starts;
  };
  const Case cases[] = {
      {{}, true},
      {{"klangbro-companion:open"}, true},
      {{"KLANGBRO-Companion:open"}, true},  // schemes are compared without regard to case
      {{"klangbro-companion:OPEN"}, false},
      {{"klangbro-companion:open/"}, false},
      {{"klangbro-companion://open"}, false},
      {{"klangbro-companion:open?restore=resident"}, false},
      {{"klangbro-companion:open#x"}, false},
      {{"klangbro-companion:open "}, false},
      {{"klangbro-companion:"}, false},
      {{"klangbro-companion:restore"}, false},
      {{"klangbro-companion"}, false},
      {{"klangbro-companionx:open"}, false},
      {{"https://klangbro.se/"}, false},
      {{"--help"}, false},
      {{""}, false},
      {{"klangbro-companion:open", "klangbro-companion:open"}, false},
      {{"klangbro-companion:open", "--debug"}, false},
  };
  for (const Case& c : cases) {
    const auto checked = check_launch_arguments(c.arguments);
    EXPECT_EQ(checked.has_value(), c.starts) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

TEST(LaunchArguments, ARefusedLinkIsNamedEscaped) {
  const std::vector<std::string_view> link{"klangbro-companion:x\x1b[2J\n\xc3\xa9\\"};
  const auto checked = check_launch_arguments(link);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            "ignored the link \"klangbro-companion:x\\x1b[2J\\x0a\\xc3\\xa9\\x5c\": only klangbro-companion:open is "
            "understood");
}

TEST(LaunchArguments, OtherArgumentsAreNamedAndCounted) {
  const std::vector<std::string_view> arguments{"--reset", "all"};
  const auto checked = check_launch_arguments(arguments);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            "ignored the command line: the program takes no arguments other than the link klangbro-companion:open "
            "(given 2, the first \"--reset\")");
}

TEST(LaunchArguments, AVeryLongArgumentIsCutInTheMessage) {
  const std::string long_link = "klangbro-companion:" + std::string(5000, 'a');
  const std::vector<std::string_view> link{long_link};
  const auto checked = check_launch_arguments(link);
  ASSERT_FALSE(checked.has_value());
  EXPECT_LT(checked.error().size(), 300u);
  EXPECT_NE(checked.error().find("aaa...\""), std::string::npos);
}

}  // namespace
}  // namespace klangbro::shell
