#pragma once
// Writing a replacement container over an open container, in place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/archive.h"
#include "core/errors.h"

namespace klangbro {

class AppState;

struct WriteReport {
  std::string archive;  // file name
  std::uint64_t index = 0;
  std::optional<std::string> file;
  std::uint64_t written = 0;
  std::uint64_t old_length = 0;
  std::uint64_t zeroed = 0;
  std::string original;
  bool original_taken_now = false;
  std::string backup;
  std::string state;
};
nlohmann::ordered_json write_report_to_json(const WriteReport& report);

// Every change is journalled as made by the site, the only caller.
Result<WriteReport> replace_container(AppState& app, Archive archive, std::uint64_t index,
                                      std::span<const std::byte> replacement);

}  // namespace klangbro
