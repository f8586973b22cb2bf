#include <gtest/gtest.h>

#include "shell/navigation_policy.h"

namespace klangbro::shell {
namespace {

// Both windows serve the page from an origin of their own and apply these verdicts as they are.
TEST(NavigationPolicy, TheWindowStaysOnThePagesOwnOrigin) {
  struct Case {
    const char* origin;
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"klangbro://app", "klangbro://app/index.html", true},
      {"klangbro://app", "klangbro://app/", true},
      {"https://app.klangbro.invalid", "https://app.klangbro.invalid/index.html#pairing", true},
      {"klangbro://app", "klangbro://app", false},  // no path
      {"klangbro://app", "klangbro://apple/index.html", false},
      {"https://app.klangbro.invalid", "https://app.klangbro.invalid.example.com/", false},
      {"https://app.klangbro.invalid", "https://app.klangbro.invalid@example.com/", false},
      {"klangbro://app", "file:///home/player/RESIDENT.rpf", false},       // a dropped file
      {"klangbro://app", "https://klangbro.se/sv/sounds/program", false},  // even the site stays outside
      {"klangbro://app", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation_allowed(c.origin, c.address), c.allowed) << c.address;
}

TEST(NavigationPolicy, OnlyTheUsersOwnClickToTheSiteOpensTheBrowser) {
  EXPECT_EQ(new_window_action("https://klangbro.se/sv/sounds/program", true), NewWindowAction::OpenInBrowser);
  EXPECT_EQ(new_window_action("https://klangbro.se/sv/sounds/program", false), NewWindowAction::Refuse);
  EXPECT_EQ(new_window_action("https://example.com/", true), NewWindowAction::Refuse);
  EXPECT_EQ(new_window_action("klangbro://app/index.html", true), NewWindowAction::Refuse);
}

}  // namespace
}  // namespace klangbro::shell
