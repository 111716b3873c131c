#pragma once
// DateTime: a calendar date and time of day in the device's local time zone, to the second.
//
// Arithmetic is on the calendar fields alone (proleptic Gregorian, every day 86,400 s, no
// daylight-saving jumps), so adding seconds and taking differences always round-trip. The
// range is 0001-01-01 00:00:00 to 9999-12-31 23:59:59; results beyond it are held at its ends.

#include <compare>
#include <cstdint>
#include <ctime>

namespace sweetshop {

struct DateTime {
  std::int32_t year = 1;
  std::int32_t month = 1;  // 1..12
  std::int32_t day = 1;    // 1..31
  std::int32_t hour = 0;   // 0..23
  std::int32_t minute = 0;
  std::int32_t second = 0;

  // The local date and time of a moment of the system clock.
  static DateTime FromTimeT(std::time_t when);
  static DateTime Now();

  // Fields in range, the day existing in its month, the year within 1..9999.
  bool IsValid() const;
  // Seconds since 0001-01-01 00:00:00 on the same calendar; fields out of range carry over
  // (month 13 is January of the next year).
  std::int64_t SecondsSinceYearOne() const;
  static DateTime FromSecondsSinceYearOne(std::int64_t seconds);
  DateTime AddSeconds(std::int64_t seconds) const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

}  // namespace sweetshop
