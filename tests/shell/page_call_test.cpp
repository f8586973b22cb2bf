#include "shell/page_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace klangbro::shell {
namespace {

struct CallRequest {
  std::string_view method;
  std::optional<std::string_view> origin;
  std::optional<int> refused_with;  // nullopt: the request may carry a call
};

TEST(PageCall, OnlyAPostFromThePagesOwnOriginMayRunACommand) {
  const CallRequest cases[] = {
      {"POST", "klangbro://app", std::nullopt},
      {"GET", "klangbro://app", 405},
      {"OPTIONS", "https://klangbro.se", 405},
      {"post", "klangbro://app", 405},
      {"", "klangbro://app", 405},
      {"POST", std::nullopt, 403},
      {"POST", "null", 403},
      {"POST", "https://klangbro.se", 403},
      {"POST", "klangbro://app.evil", 403},
      {"POST", "klangbro://other", 403},
      {"POST", "klangbro://app/", 403},
  };
  for (const CallRequest& request : cases) {
    const auto refusal = refuse_page_call(request.method, request.origin);
    const std::optional<int> status = refusal ? std::optional<int>(refusal->status) : std::nullopt;
    EXPECT_EQ(status, request.refused_with) << request.method << " from " << request.origin.value_or("(none)");
  }
}

}  // namespace
}  // namespace klangbro::shell
