#include "shell/page_call.h"

#include "shell/window_config.h"

namespace klangbro::shell {

std::string page_origin() { return std::string(PAGE_SCHEME) + "://" + std::string(PAGE_HOST); }

std::optional<PageCallRefusal> refuse_page_call(std::string_view method, std::optional<std::string_view> origin) {
  if (method != "POST") return PageCallRefusal{405, "Method Not Allowed", "only a POST is a call"};
  // A page of another origin could still send a simple POST here without asking first: it reaches nothing.
  if (!origin || *origin != page_origin()) {
    return PageCallRefusal{403, "Forbidden", "calls are taken only from the program's own page"};
  }
  return std::nullopt;
}

PageCallRefusal body_too_large_refusal() { return {413, "Content Too Large", "the call is too large"}; }

PageCallRefusal unreadable_call_refusal() { return {400, "Bad Request", "the program could not read this call"}; }

}  // namespace klangbro::shell
