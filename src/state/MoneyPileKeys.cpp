/*
 * Recognises money pile keys by their ending alone, and uses that test as the filter for moving
 * every pile value out of the preferences store at once.
 */
#include "state/MoneyPileKeys.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

#include <algorithm>
#include <cctype>

namespace sweetshop {

bool IsMoneyPileKey(std::string_view key) {
  // The last occurrence counts, since a parent path may hold the suffix earlier too. "A
  // (GameObject)#2" leaves "#2" and matches; a bare "#" or "#2x" does not.
  const std::size_t at = key.rfind(kMoneyPileKeySuffix);
  if (at == std::string_view::npos) return false;
  std::string_view rest = key.substr(at + kMoneyPileKeySuffix.size());
  if (rest.empty()) return true;
  // The "#<n>" MakeMoneyKey adds for a second pile under one parent path.
  if (rest.size() < 2 || rest.front() != '#') return false;
  rest.remove_prefix(1);
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

void SetAsideMoneyPileValues(std::string_view why) {
  const Prefs::SetAsideResult result =
      Prefs::Instance().SetAsideKeys(&IsMoneyPileKey, "money-piles");
  // With no pile stored there is nothing to report, so `why` goes unlogged.
  if (result.count == 0) return;
  if (result.file) {
    Log::Warning(
        "state: {}; the {} stored money pile values of the earlier shop are kept in {} "
        "and every pile starts as in a new game",
        why, result.count, result.file->string());
  } else {
    Log::Warning("state: {}; every pile starts as in a new game", why);
  }
}

}  // namespace sweetshop
