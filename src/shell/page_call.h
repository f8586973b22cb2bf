#pragma once
// The page's calls to the program as requests to its own origin: a POST of {id, name, args} to one path,
// answered with {id, ok, value | error}. What decides whether such a request is a call at all lives here,
// the same for every web view that carries calls this way.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace klangbro::shell {

// The path of the page's calls under PAGE_SCHEME://PAGE_HOST; no page file has a name like it.
inline constexpr std::string_view PAGE_CALL_PATH = "/companion/call";

// The largest call body read. The page's calls carry a name and a few short arguments; a body past this is
// refused before it is read to the end.
inline constexpr std::size_t PAGE_CALL_BODY_LIMIT = 1024 * 1024;

// How a request that is not a call the program runs is answered: a status and a plain text.
struct PageCallRefusal {
  int status = 400;
  std::string_view reason;
  std::string_view text;
};

// The origin the page's calls come from: PAGE_SCHEME://PAGE_HOST.
std::string page_origin();

// Why a request to the call path is not a call, judged by its method and Origin header (nullopt when the
// request has none), before its body is read; nullopt when it may be one. Only a POST from the page's own
// origin runs a command.
std::optional<PageCallRefusal> refuse_page_call(std::string_view method, std::optional<std::string_view> origin);

// The refusals that depend on the body.
PageCallRefusal body_too_large_refusal();
PageCallRefusal unreadable_call_refusal();

}  // namespace klangbro::shell
