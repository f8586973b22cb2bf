#pragma once
// The times of journal entries, for comparing what was read with what was written.
#include <string>
#include <vector>

#include "core/records/journal.h"

namespace klangbro::test {

inline std::vector<std::string> times_of(const std::vector<Entry>& entries) {
  std::vector<std::string> times;
  for (const auto& entry : entries) times.push_back(entry.time);
  return times;
}

}  // namespace klangbro::test
