#pragma once
// UTC calendar dates from Unix seconds, and the two texts made from them.
#include <cstdint>
#include <string>

namespace klangbro {

struct CivilTime {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const CivilTime&) const = default;
};

CivilTime civil_from_unix(std::uint64_t seconds);
std::string rfc3339_utc(std::uint64_t seconds);   // 2025-03-01T09:05:07Z
std::string backup_stamp(std::uint64_t seconds);  // 20250301-090507

}  // namespace klangbro
