#pragma once
// The money the files of a data directory hold, read without changing anything, for checking
// from outside that no crash or failed write makes or loses money (scripts/crash-test through
// the executable's --print-books and --books-trace).
//
// The books count what the next start would see: a transfer record left in the preferences
// store is settled as SettleTransfer would settle it (state/Transfer.h), in memory only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sweetshop {

struct MoneyBooks {
  // One line per stored file that is there but cannot be read as what it should be, naming it.
  std::vector<std::string> problems;
  std::int64_t money = 0;         // the save file's playerMoney (0 without a save file)
  std::int64_t piles = 0;         // the stored values of every money pile, the record settled
  std::int64_t inFlight = 0;      // what settling the record puts back on the piles
  std::int64_t owed = 0;          // offline money owed by the played levels (GameManager's rule)
  std::string transfer = "none";  // the record: "none", "undo" or "stand"
  // The save file's levelCount: the shops the road has opened (0 without a save file). Opening
  // one is paid for in the same write, so money and this change together or not at all.
  std::int32_t reached = 0;

  // Money the player has or can collect from the floor.
  std::int64_t total() const { return money + piles; }
};

// Reads SaveData.json, prefs.json and SaveData/GameData.json in `directory`. A missing file is
// no problem; one that cannot be read or parsed is listed in `problems` and counts nothing.
MoneyBooks ReadMoneyBooks(const std::filesystem::path& directory);

// "files=ok money=120 piles=25 inflight=0 owed=70 total=145 transfer=none reached=1", with
// "files=broken" and then "problem=<text>" after the rest when a file is broken.
std::string FormatMoneyBooks(const MoneyBooks& books);

}  // namespace sweetshop
