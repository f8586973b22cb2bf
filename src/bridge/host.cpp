#include "bridge/host.h"

#include <string>

#include <boost/beast/core/string.hpp>

namespace klangbro {

bool is_own_host(std::string_view host, std::uint16_t port) {
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || host.substr(colon + 1) != std::to_string(port)) return false;
  const std::string_view name = host.substr(0, colon);
  return name == "127.0.0.1" || boost::beast::iequals(boost::beast::string_view(name.data(), name.size()), "localhost");
}

}  // namespace klangbro
