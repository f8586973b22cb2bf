#include "core/base/time_format.h"

#include <gtest/gtest.h>

namespace klangbro {
namespace {

struct TimeCase {
  std::uint64_t seconds;
  const char* rfc3339;
  const char* stamp;
};

TEST(TimeFormat, FormatsDatesAcrossLeapYearsCenturiesAndEras) {
  const TimeCase cases[] = {
      {0, "1970-01-01T00:00:00Z", "19700101-000000"},
      {946684799, "1999-12-31T23:59:59Z", "19991231-235959"},
      {951868799, "2000-02-29T23:59:59Z", "20000229-235959"},  // leap day of a 400-year century
      {1740819907, "2025-03-01T09:05:07Z", "20250301-090507"},
      {4107542400, "2100-03-01T00:00:00Z", "21000301-000000"},  // 2100 has no 29 February
      {13574606400, "2400-02-29T12:00:00Z", "24000229-120000"},
      {253402300799, "9999-12-31T23:59:59Z", "99991231-235959"},
      {253402300800, "10000-01-01T00:00:00Z", "100000101-000000"},  // the year grows beyond four digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339_utc(c.seconds), c.rfc3339) << c.seconds;
    EXPECT_EQ(backup_stamp(c.seconds), c.stamp) << c.seconds;
  }
}

TEST(TimeFormat, SplitsSecondsIntoCivilFields) {
  EXPECT_EQ(civil_from_unix(1740819907), (CivilTime{2025, 3, 1, 9, 5, 7}));
  EXPECT_EQ(civil_from_unix(86399), (CivilTime{1970, 1, 1, 23, 59, 59}));
}

}  // namespace
}  // namespace klangbro
