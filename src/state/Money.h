#pragma once
// Money is a signed 32-bit count everywhere in the game. Gains and payments saturate at the
// ends of that range instead of wrapping, so a huge pile or a hand-edited save file can never
// turn a fortune into a debt.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sweetshop {

constexpr std::int32_t SaturateToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  return SaturateToInt32(static_cast<std::int64_t>(a) + b);
}

constexpr std::int32_t SaturatingSub(std::int32_t a, std::int32_t b) {
  return SaturateToInt32(static_cast<std::int64_t>(a) - b);
}

}  // namespace sweetshop
