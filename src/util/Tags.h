#pragma once
// Tag names that game code looks objects up by.

#include <string_view>

namespace sweetshop {

struct Tags {
  // NOLINTNEXTLINE(readability-identifier-naming): the game's own name
  static constexpr std::string_view MainCamera = "MainCamera";
};

}  // namespace sweetshop
