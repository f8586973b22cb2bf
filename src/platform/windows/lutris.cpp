// Lutris runs on Linux only.
#include "platform/lutris.h"

namespace klangbro::platform {

std::vector<LutrisGame> lutris_wine_games(const std::filesystem::path&, const std::vector<std::filesystem::path>&) {
  return {};
}

}  // namespace klangbro::platform
