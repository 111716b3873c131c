/*
 * Looks up the pile spacing of an item kind and turns money and seconds into short texts. The
 * whole-number money text cuts digits off by integer division, while the float one rounds to a
 * chosen number of decimals. NaN and infinity get their own handling on each float path.
 */
#include "goods/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sweetshop {
namespace {

// The float's shortest round-trip text, with the usual names for the special values.
std::string DefaultText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return fmt::format("{}", value);
}

// At least two digits, the sign in front: 5 -> "05", -5 -> "-05", 123 -> "123".
std::string TwoDigits(std::int64_t value) {
  if (value < 0) return fmt::format("-{:02}", -value);
  return fmt::format("{:02}", value);
}

// Truncation toward zero into the 32-bit range (NaN reads as 0): a float cast that does not
// fit would be undefined.
std::int64_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  // Both limits are exact as doubles, so infinity clamps to 2147483647 itself and the cast always
  // fits.
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, kMin, kMax)));
}

}  // namespace

float Settings::GetItemDistance(ItemType type) {
  switch (type) {
    case ItemType::Nothing:
      return 0.0f;
    case ItemType::Bread:
      return breadDistance;
    case ItemType::Trash:
      return trashDistance;
    case ItemType::IceCream:
      return iceCreamDistance;
    case ItemType::PinkCake:
      return pinkCakeDistance;
    case ItemType::Cake:
    case ItemType::Macaron:
    case ItemType::StrawberryBread:
    case ItemType::SpecialMacaron:
    case ItemType::Pudding:
      return 0.45f;
  }
  return 0.0f;
}

std::string Settings::ChangeMoneyTxt(std::int32_t money) {
  // The division drops the remainder, so 1999999 gives "1M". Negative amounts fail both tests and
  // print in full: -5000 stays "-5000".
  if (money >= 1000000) return fmt::format("{}M", money / 1000000);
  if (money >= 1000) return fmt::format("{}K", money / 1000);
  return fmt::format("{}", money);
}

std::string Settings::ChangeMoneyTxt(float money, std::int32_t num) {
  if (!std::isfinite(money)) return DefaultText(money);
  const int decimals = std::clamp(num, 0, 9);
  // The unit is picked before rounding, so 999999 with 1 decimal stays in thousands and prints
  // "1000.0K".
  if (money > 999999.0f) return fmt::format("{:.{}f}M", money / 1000000.0f, decimals);
  if (money > 999.0f) return fmt::format("{:.{}f}K", money / 1000.0f, decimals);
  return DefaultText(money);
}

std::string Settings::ChangeTimeTxt(float time) {
  const double t = std::isnan(time) ? 0.0 : static_cast<double>(time);
  const std::int64_t minutes = TruncateToInt32(t / 60.0);
  // The remainder of infinity is NaN, so an infinite time shows zero seconds. fmod keeps the sign
  // of the time, which gives -125 the seconds -5 beside the minutes -2.
  const std::int64_t seconds = std::isfinite(t) ? TruncateToInt32(std::fmod(t, 60.0)) : 0;
  return TwoDigits(minutes) + "m " + TwoDigits(seconds) + "s";
}

}  // namespace sweetshop
