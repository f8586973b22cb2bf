#pragma once
// A request to end the program (SIGTERM from the session or a service manager, SIGINT from a terminal) that
// arrives while the program is still starting, before the window's run loop listens for it: remembered, so
// that the loop ends at once when it starts and the program tidies up on its way out instead of vanishing
// with its bridge announced. Windows ends a program through its window, so there it remembers nothing.
namespace klangbro::platform {

// From here on such a request is remembered, until the window's own handling replaces this one.
void remember_end_requests();
// Whether such a request arrived since remember_end_requests.
bool end_was_requested();

}  // namespace klangbro::platform
