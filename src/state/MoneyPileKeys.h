#pragma once
// Where the money piles keep their values in the preferences store, known here so that the
// game manager can start a new shop without knowing the piles themselves.
//
// A pile's key is the path of its parent (or its own, without one) followed by
// kMoneyPileKeySuffix, and "#2", "#3"... for further piles under one parent.

#include <string_view>

namespace sweetshop {

inline constexpr std::string_view kMoneyPileKeySuffix = " (GameObject)";

// True for every key a money pile can store its value under.
bool IsMoneyPileKey(std::string_view key);

// Takes the value of every pile, of any scene, out of the preferences store, keeping them in
// "prefs.json.money-piles-<local date and time>" beside it; the other entries stay. Piles that
// start afterwards start at their starting values. Logged (warning, with `why`) when there were
// any.
void SetAsideMoneyPileValues(std::string_view why);

}  // namespace sweetshop
