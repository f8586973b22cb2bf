#include <gtest/gtest.h>

#include "common/site.h"

namespace klangbro {
namespace {

TEST(SiteAddress, OnlyTheSitesOwnPagesCount) {
  struct Case {
    const char* address;
    bool site;
  };
  const Case cases[] = {
      {"https://klangbro.se/sv/sounds/program", true},
      {"https://www.klangbro.se/download", true},
      {"https://klangbro.se/", true},
      {"https://klangbro.se", false},                // no path: not a page address
      {"https://klangbro.se.example.com/x", false},  // another host that only starts like the site
      {"https://klangbro.se@example.com/x", false},
      {"http://klangbro.se/x", false},
      {"https://KLANGBRO.SE/x", false},
      {"https://klangbro.se/a b", false},
      {"https://klangbro.se/\x7f", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_site_address(c.address), c.site) << c.address;
}

}  // namespace
}  // namespace klangbro
