// The goal the guide picks after the first tasks, in small shops built as plain situations.

#include "guide/ShopGoal.h"

#include <gtest/gtest.h>

#include <string>

namespace sweetshop {
namespace {

// Tests which goal ChooseGoal picks for a shop described as plain data, with no scene or frames
// involved. Each case starts from a fresh quiet shop where nothing needs doing, applies one small
// change and compares the kind and place of the goal. The last group of cases makes two needs true
// at once, which fixes the priority: bin, sell, refill a shelf, buy, collect, clean. A separate
// test covers the hint texts.
constexpr std::int32_t kBread = 1;
constexpr std::int32_t kIceCream = 3;

const glm::vec3 kCounter{-10.0f, 0.0f, -8.0f};
const glm::vec3 kOven{-9.0f, 0.0f, 11.0f};
const glm::vec3 kFreezer{-3.0f, 0.0f, 11.0f};
const glm::vec3 kBreadShelf{-7.0f, 0.0f, 5.0f};
const glm::vec3 kIceShelf{-2.0f, 0.0f, 5.0f};
// The player stands at the origin, so the pads are 1 and 12 units away. The nearer one costs more,
// 200 against 150, which lets a case make just the farther one affordable.
const glm::vec3 kNearPad{1.0f, 0.0f, 0.0f};
const glm::vec3 kFarPad{12.0f, 0.0f, 0.0f};
const glm::vec3 kPile{-9.0f, 0.0f, -10.0f};
const glm::vec3 kTable{8.0f, 0.0f, 0.0f};
const glm::vec3 kBin{13.0f, 0.0f, 2.0f};

// A running shop where nothing needs doing: stocked shelves, an idle counter, no money.
ShopSituation QuietShop() {
  ShopSituation s;
  s.player = {0.0f, 0.0f, 0.0f};
  s.counters.push_back({kCounter, 0, false, false});
  s.machines.push_back({kOven, kBread, 3});
  // The freezer is empty on purpose: when the ice cream shelf runs out there is nothing to fetch,
  // so no restock goal may appear.
  s.machines.push_back({kFreezer, kIceCream, 0});
  s.cabinets.push_back({kBreadShelf, kBread, 4});
  s.cabinets.push_back({kIceShelf, kIceCream, 2});
  s.pads.push_back({kNearPad, 200, false});
  s.pads.push_back({kFarPad, 150, false});
  s.piles.push_back({kPile, 0});
  s.trashBins.push_back(kBin);
  return s;
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything; all
// they can alter is the situation passed in.
struct Case {
  const char* situation;
  void (*change)(ShopSituation&);
  GoalKind kind;
  glm::vec3 position;
};

// Each row gives the complete expected outcome. Rows with GoalKind::None leave the position blank
// because it is not compared.
const Case kCases[] = {
    {"a quiet shop", [](ShopSituation&) {}, GoalKind::None, {}},
    {"customers queue and nobody sells", [](ShopSituation& s) { s.counters[0].waiting = 2; },
     GoalKind::Sell, kCounter},
    {"customers queue while the player sells",
     [](ShopSituation& s) {
       s.counters[0].waiting = 2;
       s.counters[0].selling = true;
     },
     GoalKind::None,
     {}},
    {"customers queue at a counter with a cashier",
     [](ShopSituation& s) {
       s.counters[0].waiting = 2;
       s.counters[0].sellsAlone = true;
     },
     GoalKind::None,
     {}},
    {"the bread shelf is empty and the oven holds bread",
     [](ShopSituation& s) { s.cabinets[0].count = 0; }, GoalKind::Restock, kOven},
    {"the bread shelf is empty and the player holds bread",
     [](ShopSituation& s) {
       s.cabinets[0].count = 0;
       // The oven still holds 3 bread here, so this also shows that goods in hand send the player
       // to the shelf and not back to the machine.
       s.carried = {kBread, kBread};
     },
     GoalKind::Stock, kBreadShelf},
    {"the ice cream shelf is empty but the freezer is too",
     [](ShopSituation& s) { s.cabinets[1].count = 0; },
     GoalKind::None,
     {}},
    {"the player can pay the farther pad only", [](ShopSituation& s) { s.money = 160; },
     GoalKind::Buy, kFarPad},
    {"the player can pay both pads: the nearer wins", [](ShopSituation& s) { s.money = 500; },
     GoalKind::Buy, kNearPad},
    {"an advert pad is free", [](ShopSituation& s) { s.pads[1].advert = true; }, GoalKind::Buy,
     kFarPad},
    {"a pad whose price is paid in full asks nothing more",
     [](ShopSituation& s) {
       s.money = 500;
       // Replaces both pads, since with 500 in hand either of the usual ones would be a valid
       // purchase and hide the result.
       s.pads = {{kNearPad, 0, false}};
     },
     GoalKind::None,
     {}},
    {"a pile worth collecting", [](ShopSituation& s) { s.piles[0].value = kWorthCollecting; },
     GoalKind::Collect, kPile},
    {"a small pile that buys nothing is left",
     [](ShopSituation& s) { s.piles[0].value = kWorthCollecting - 1; },
     GoalKind::None,
     {}},
    {"a small pile that completes a pad's price",
     [](ShopSituation& s) {
       // 145 plus the pile's 5 makes exactly 150, the price of the far pad. The money in hand
       // alone is not enough, so the goal is the pile and not the pad.
       s.money = 145;
       s.piles[0].value = 5;
     },
     GoalKind::Collect, kPile},
    {"a table holds trash", [](ShopSituation& s) { s.dirtyTables = {kTable}; }, GoalKind::Clean,
     kTable},
    {"a table holds trash but the cleaner robot is bought",
     [](ShopSituation& s) {
       s.dirtyTables = {kTable};
       s.cleanerBought = true;
     },
     GoalKind::None,
     {}},
    {"the player carries trash", [](ShopSituation& s) { s.carriesTrash = true; }, GoalKind::Bin,
     kBin},
    // The order between goals.
    {"trash in hand comes before waiting customers",
     [](ShopSituation& s) {
       s.carriesTrash = true;
       s.counters[0].waiting = 1;
     },
     GoalKind::Bin, kBin},
    {"waiting customers come before an empty shelf",
     [](ShopSituation& s) {
       s.counters[0].waiting = 1;
       s.cabinets[0].count = 0;
     },
     GoalKind::Sell, kCounter},
    {"an empty shelf comes before a pad the player can pay",
     [](ShopSituation& s) {
       s.cabinets[0].count = 0;
       s.money = 500;
     },
     GoalKind::Restock, kOven},
    {"a pad the player can pay comes before a pile",
     [](ShopSituation& s) {
       // 500 already covers both pads, so the pile adds nothing the player needs first and the
       // nearer pad wins.
       s.money = 500;
       s.piles[0].value = 50;
     },
     GoalKind::Buy, kNearPad},
    {"a pile comes before a dirty table",
     [](ShopSituation& s) {
       s.piles[0].value = 50;
       s.dirtyTables = {kTable};
     },
     GoalKind::Collect, kPile},
};

TEST(ShopGoal, PicksTheMostUsefulGoalOfEachSituation) {
  for (const Case& c : kCases) {
    ShopSituation s = QuietShop();
    c.change(s);
    const ShopGoal goal = ChooseGoal(s);
    EXPECT_EQ(goal.kind, c.kind) << c.situation;
    // The position is checked only once the kind is right, so a wrong choice is reported once and
    // not twice.
    if (c.kind != GoalKind::None && goal.kind == c.kind) {
      // Exact comparison works because the expected place is the same constant the situation was
      // built from.
      EXPECT_EQ(goal.position, c.position) << c.situation;
    }
  }
}

TEST(ShopGoal, EveryGoalHasAHintAndNoGoalHasNone) {
  EXPECT_EQ(GoalHint(GoalKind::None), "");
  // The kinds are listed by hand, so a new kind of goal has to be added here to have its hint
  // checked.
  for (GoalKind kind : {GoalKind::Bin, GoalKind::Sell, GoalKind::Stock, GoalKind::Restock,
                        GoalKind::Buy, GoalKind::Collect, GoalKind::Clean}) {
    EXPECT_FALSE(GoalHint(kind).empty()) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace sweetshop
