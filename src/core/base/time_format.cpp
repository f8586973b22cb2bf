/*
 * Turns Unix seconds into a UTC date and time by integer arithmetic alone, without the C library's
 * calendar functions or time zone. The seconds are split into whole days and a rest; the days
 * become a date, the rest a time of day, and both texts are printed from that one result.
 */
#include "core/base/time_format.h"

#include <cstdio>

namespace klangbro {

namespace {

constexpr std::uint64_t SECONDS_PER_DAY = 86'400;
constexpr std::int64_t DAYS_PER_ERA = 146'097;          // 400 Gregorian years
constexpr std::int64_t DAYS_FROM_0000_03_01 = 719'468;  // 0000-03-01 to 1970-01-01

struct Date {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date. Years start on 1 March inside the
// computation so that the leap day falls at the end of a year.
Date civil_from_days(std::int64_t days) {
  const std::int64_t shifted = days + DAYS_FROM_0000_03_01;
  // Division rounds towards zero, so this holds only for dates from 0000-03-01 on; unsigned
  // seconds never give an earlier one.
  const std::int64_t era = shifted / DAYS_PER_ERA;
  const std::int64_t day_of_era = shifted - era * DAYS_PER_ERA;
  // The corrections take out leap days before dividing by 365: day 1460, the leap day ending the
  // fourth year, gives 1459 / 365 = 3, and day 1461 gives 1460 / 365 = 4.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // From March on, five months take 153 days. Day 306 gives 1532 / 153 = 10, which is January, and
  // the next line gives 306 - 306 + 1 = day 1.
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  // January and February end a year that began the March before, so they belong to the next
  // calendar year.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

CivilTime civil_from_unix(std::uint64_t seconds) {
  const Date date = civil_from_days(static_cast<std::int64_t>(seconds / SECONDS_PER_DAY));
  // For example 32707 seconds into the day are 9 hours, 545 % 60 = 5 minutes and 7 seconds.
  const auto of_day = static_cast<unsigned>(seconds % SECONDS_PER_DAY);
  return CivilTime{.year = date.year,
                   .month = date.month,
                   .day = date.day,
                   .hour = of_day / 3600,
                   .minute = of_day / 60 % 60,
                   .second = of_day % 60};
}

namespace {

std::string format_time(const char* pattern, std::uint64_t seconds) {
  const CivilTime t = civil_from_unix(seconds);
  char text[64];
  // The year is cast to match %lld whatever type int64_t is. The largest input gives a
  // twelve-digit year, so 64 bytes hold either pattern.
  const int length = std::snprintf(text, sizeof text, pattern, static_cast<long long>(t.year), t.month, t.day, t.hour,
                                   t.minute, t.second);
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string rfc3339_utc(std::uint64_t seconds) { return format_time("%04lld-%02u-%02uT%02u:%02u:%02uZ", seconds); }

std::string backup_stamp(std::uint64_t seconds) { return format_time("%04lld%02u%02u-%02u%02u%02u", seconds); }

}  // namespace klangbro
