/*
 * Compares addresses as plain text to settle where the page may go.
 */
#include "shell/navigation_policy.h"

#include "common/site.h"

namespace klangbro::shell {

bool is_on_origin(std::string_view page_origin, std::string_view address) {
  // The length test makes the index valid; an address equal to the origin, without a slash, is
  // refused.
  return address.size() > page_origin.size() && address.starts_with(page_origin) && address[page_origin.size()] == '/';
}

bool navigation_allowed(std::string_view page_origin, std::string_view address) {
  return is_on_origin(page_origin, address);
}

NewWindowAction new_window_action(std::string_view address, bool by_user) {
  return by_user && is_site_address(address) ? NewWindowAction::OpenInBrowser : NewWindowAction::Refuse;
}

}  // namespace klangbro::shell
