#include "state/StartTime.h"

#include <fmt/format.h>

#include "engine/core/Storage.h"

namespace sweetshop {

std::string FormatStartTime(std::time_t when) {
  const std::tm local = LocalTime(when);
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", local.tm_mon + 1, local.tm_mday,
                     local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

std::optional<std::time_t> ParseStartTime(std::string_view text) {
  // "MM/dd/yyyy HH:mm:ss": digits where the pattern has letters, the separators as written.
  constexpr std::string_view kPattern = "MM/dd/yyyy HH:mm:ss";
  if (text.size() != kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    const bool wantDigit = kPattern[i] != '/' && kPattern[i] != ' ' && kPattern[i] != ':';
    if (wantDigit ? !digit : text[i] != kPattern[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  std::tm fields{};
  fields.tm_mon = number(0, 2) - 1;
  fields.tm_mday = number(3, 2);
  fields.tm_year = number(6, 4) - 1900;
  fields.tm_hour = number(11, 2);
  fields.tm_min = number(14, 2);
  fields.tm_sec = number(17, 2);
  fields.tm_isdst = -1;
  const std::tm wanted = fields;
  const std::time_t when = std::mktime(&fields);
  // -1 is also mktime's failure value; one second before 1970 is no plausible start time.
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime normalises out-of-range fields (02/30 becomes 03/02); such a text names no real time.
  // The hour may move across a daylight-saving gap, so it is not compared.
  if (fields.tm_mon != wanted.tm_mon || fields.tm_mday != wanted.tm_mday ||
      fields.tm_year != wanted.tm_year || fields.tm_min != wanted.tm_min ||
      fields.tm_sec != wanted.tm_sec || wanted.tm_hour > 23) {
    return std::nullopt;
  }
  return when;
}

}  // namespace sweetshop
