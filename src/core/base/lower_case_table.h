#pragma once
// Unicode's one-to-one lower-case mappings as runs: every code point c in [first, last] with
// (c - first) % stride == 0 lower-cases to c + delta. Generated data, see lower_case_table.cpp.
#include <array>
#include <cstdint>

namespace klangbro {

struct LowerCaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint8_t stride;
};

extern const std::array<LowerCaseRun, 181> LOWER_CASE_RUNS;

}  // namespace klangbro
