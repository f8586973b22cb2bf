#pragma once
// The Host header a request to the bridge may carry: the bridge's own address. A page whose host name was made
// to resolve to 127.0.0.1 sends its own name here, and is refused.
#include <cstdint>
#include <string_view>

namespace klangbro {

// "127.0.0.1:<port>" or "localhost:<port>" (the name in any letter case), with exactly the bound port.
bool is_own_host(std::string_view host, std::uint16_t port);

}  // namespace klangbro
