/*
 * Converts between calendar fields and a count of seconds from 0001-01-01 00:00:00, and fills the
 * fields from the system clock through LocalTime. AddSeconds turns fields into seconds, adds, and
 * comes back through FromSecondsSinceYearOne, so carries across days, months and leap years need
 * no code of their own. DaysFromCivil and CivilFromDays undo each other and must keep using the
 * same day shift.
 */
#include "util/DateTime.h"

#include "engine/core/Storage.h"

#include <algorithm>
#include <chrono>

namespace sweetshop {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 0001-01-01 of a proleptic Gregorian date (month and day may be out of range:
// they carry over). After H. Hinnant's days_from_civil.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Bring the month into 1..12 first.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  // Month 0 took one year off above and becomes 12 here; month 13 added one and becomes 1.
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // From here years start in March, which puts the leap day last; January and February belong to
  // the year before.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year from 0: 1 March gives 0, 1 April (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr std::int64_t kUnixToYearOne = 719162;  // days from 0001-01-01 to 1970-01-01
  return era * 146097 + doe - 719468 + kUnixToYearOne;
}

void CivilFromDays(std::int64_t daysSinceYearOne, std::int32_t& y, std::int32_t& m,
                   std::int32_t& d) {
  const std::int64_t z = daysSinceYearOne - 719162 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Taking the leap days out first makes the division by 365 exact: the last day of an era,
  // 146096, gives 145999 / 365 = 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t dd = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March = 0, so 10 and 11 are January and February, which the next line
  // puts in the following year.
  const std::int64_t mm = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int32_t>(yoe + era * 400 + (mm <= 2 ? 1 : 0));
  m = static_cast<std::int32_t>(mm);
  d = static_cast<std::int32_t>(dd);
}

constexpr std::int64_t kMaxSeconds = 3652059 * kSecondsPerDay - 1;  // 9999-12-31 23:59:59

bool IsLeap(std::int32_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

DateTime DateTime::FromTimeT(std::time_t when) {
  std::tm t = LocalTime(when);
  DateTime out;
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day = t.tm_mday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = std::min(t.tm_sec, 59);  // a leap second reads as :59
  // A year outside 1..9999 ends up here, so callers get a valid date in any case.
  if (!out.IsValid()) return DateTime{1970, 1, 1, 0, 0, 0};
  return out;
}

DateTime DateTime::Now() {
  return FromTimeT(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

bool DateTime::IsValid() const {
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // The month was checked above, so the table index stays within 0..11.
  std::int32_t days = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  return day <= days && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
         second <= 59;
}

std::int64_t DateTime::SecondsSinceYearOne() const {
  return DaysFromCivil(year, month, day) * kSecondsPerDay + std::int64_t{hour} * 3600 +
         std::int64_t{minute} * 60 + second;
}

DateTime DateTime::FromSecondsSinceYearOne(std::int64_t seconds) {
  // Holding the value at 0 or more also keeps the division and remainders below from going
  // negative.
  seconds = std::clamp<std::int64_t>(seconds, 0, kMaxSeconds);
  DateTime out;
  CivilFromDays(seconds / kSecondsPerDay, out.year, out.month, out.day);
  const std::int64_t rest = seconds % kSecondsPerDay;
  out.hour = static_cast<std::int32_t>(rest / 3600);
  // 3725 s is 1:02:05: 3725 / 60 = 62, and 62 % 60 = 2.
  out.minute = static_cast<std::int32_t>(rest / 60 % 60);
  out.second = static_cast<std::int32_t>(rest % 60);
  return out;
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const {
  const std::int64_t base = SecondsSinceYearOne();
  // Both stay far inside 64 bits once held to the calendar's range.
  const std::int64_t delta = std::clamp<std::int64_t>(seconds, -2 * kMaxSeconds, 2 * kMaxSeconds);
  // For a valid date base lies within 0..kMaxSeconds, so a delta cut at twice that range was
  // already past an end and the result is the same.
  return FromSecondsSinceYearOne(base + delta);
}

}  // namespace sweetshop
