#pragma once
// Text as it stands inside a JSON string, for expected documents that hold paths (Windows paths hold
// backslashes, which JSON escapes).
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace klangbro::test {

inline std::string json_inner_text(std::string_view text) {
  const std::string quoted = nlohmann::json(std::string(text)).dump();
  return quoted.substr(1, quoted.size() - 2);
}

inline std::string json_inner(const std::filesystem::path& path) { return json_inner_text(platform::path_text(path)); }

}  // namespace klangbro::test
