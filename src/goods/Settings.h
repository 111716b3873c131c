#pragma once
// Settings: pile spacing of goods and the short money and time texts. Static and stateless.
//
// Texts use '.' as the decimal point whatever the system locale is.

#include "framework/GameTypes.h"

#include <cstdint>
#include <string>

namespace sweetshop {

class Settings {
 public:
  // Vertical spacing of goods in every pile, world units. (The game's own names.)
  // NOLINTBEGIN(readability-identifier-naming)
  static constexpr float breadDistance = 0.45f;
  static constexpr float iceCreamDistance = 0.45f;
  static constexpr float trashDistance = 0.15f;
  static constexpr float pinkCakeDistance = 0.45f;
  // NOLINTEND(readability-identifier-naming)

  // 0.45 for every good, 0.15 for Trash, 0 for Nothing and for values outside ItemType.
  static float GetItemDistance(ItemType type);

  // Whole millions + "M" from 1,000,000, whole thousands + "K" from 1,000, else the plain
  // number (negative amounts too): 999 -> "999", 1999 -> "1K", 2345678 -> "2M".
  static std::string ChangeMoneyTxt(std::int32_t money);
  // Above 999,999: money / 1e6 with exactly `num` decimals (rounded to nearest) + "M"; above
  // 999: money / 1e3 likewise + "K"; otherwise the shortest text that reads back as the same
  // float ("12.5", "-3", "NaN", "Infinity"). 999.5 with 1 decimal -> "1.0K". `num` is held to
  // 0..9 (a negative count reads as 0).
  static std::string ChangeMoneyTxt(float money, std::int32_t num);
  // "<minutes, at least two digits>m <seconds, at least two digits>s", both truncated toward
  // zero, no hour field: 125 -> "02m 05s", 3725 -> "62m 05s". Negative times give negative
  // fields ("-02m -05s"); NaN reads as 0; minutes beyond the 32-bit range are held at it.
  static std::string ChangeTimeTxt(float time);
};

}  // namespace sweetshop
