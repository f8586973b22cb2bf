// The bridge's path decoding: the route table, percent-decoding, UTF-8 checks and the {index} number.
#include <cstdlib>

#include "bridge/router.h"
#include "platform/utf8.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klangbro;
  const std::string_view text = fuzz::text_of(data, size);
  const auto newline = text.find('\n');
  const std::string_view method = newline == std::string_view::npos ? "GET" : text.substr(0, newline);
  const std::string_view target = newline == std::string_view::npos ? text : text.substr(newline + 1);

  const RouteMatch match = match_route(method, target);
  if (match.kind == RouteMatch::Kind::Found && match.segments_valid) {
    if (!platform::is_valid_utf8(match.archive) || !platform::is_valid_utf8(match.index)) std::abort();
  }
  const std::string decoded = percent_decode(target);
  if (decoded.size() > target.size()) std::abort();
  if (const auto index = parse_index(target)) {
    for (char c : target) {
      if (c < '0' || c > '9') std::abort();
    }
  }
  (void)platform::is_valid_utf8(target);
  return 0;
}
