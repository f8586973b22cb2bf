#pragma once
// What the window does when its page tries to go elsewhere, decided here once for both systems; each window
// only applies the verdicts with its own web view's calls.
#include <string_view>

namespace klangbro::shell {

// Whether the address lies on the page's own origin ("<origin>/..." exactly, so that a look-alike host such
// as "<origin>.example" is not taken for it).
bool is_on_origin(std::string_view page_origin, std::string_view address);

// A navigation inside the window goes ahead only on the page's own origin; anything else, a dropped file
// included, is refused.
bool navigation_allowed(std::string_view page_origin, std::string_view address);

// Nothing ever opens in a new window of the program. A link the user followed to the site itself (the update
// chip's "get it") opens in the user's browser; anything else is dropped.
enum class NewWindowAction { Refuse, OpenInBrowser };
NewWindowAction new_window_action(std::string_view address, bool by_user);

}  // namespace klangbro::shell
