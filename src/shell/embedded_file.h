#pragma once
// A file built into the executable: its name and its bytes.
#include <span>
#include <string_view>

namespace klangbro::shell {

struct EmbeddedFile {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

}  // namespace klangbro::shell
