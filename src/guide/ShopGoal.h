#pragma once
// ShopGoal: what the guide points at once the first tasks are done. The shop is described by a
// plain ShopSituation (filled by the level from its stations, or by a test), and ChooseGoal
// picks the one most useful thing to do next, in this order:
//
//   1 Bin      the player carries trash: its stack takes nothing else until it is thrown away
//   2 Sell     customers queue at a counter that does not sell by itself and nobody sells
//              there: the shop earns nothing until someone stands at it
//   3 Stock    a cabinet is empty and the player holds goods of its kind: the cabinet
//     Restock  a cabinet is empty and a machine holds goods of its kind: the machine
//   4 Buy      a pad the player can pay in full now (or an advert pad): growth
//   5 Collect  a money pile worth the walk: at least kWorthCollecting, or enough to make the
//              cheapest shown pad affordable
//   6 Clean    a table holds trash and no cleaner robot is bought
//
// Among goals of one kind the nearest to the player wins; equal distances keep list order, so
// the choice is stable from frame to frame. Pure: no scene access, safe on any thread.

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace sweetshop {

enum class GoalKind : std::int32_t { None = 0, Bin, Sell, Stock, Restock, Buy, Collect, Clean };

// A purchase pad that shows.
struct PadSpot {
  glm::vec3 position{0.0f};
  std::int64_t price = 0;  // still to pay
  bool advert = false;     // taken by standing on it, free
};

// A station that holds or wants goods of one kind (ItemType numbers).
struct GoodsSpot {
  glm::vec3 position{0.0f};
  std::int32_t itemType = 0;
  std::int32_t count = 0;  // goods held (machines) or on the slots (cabinets)
};

struct CounterSpot {
  glm::vec3 position{0.0f};  // where the seller stands
  int waiting = 0;           // customers in its queue
  bool sellsAlone = false;   // a cashier serves
  bool selling = false;      // someone sells there now
};

struct PileSpot {
  glm::vec3 position{0.0f};
  std::int64_t value = 0;
};

struct ShopSituation {
  glm::vec3 player{0.0f};
  std::int64_t money = 0;
  std::vector<std::int32_t> carried;  // ItemType of every good in the player's hands
  bool carriesTrash = false;
  bool cleanerBought = false;
  std::vector<PadSpot> pads;
  std::vector<GoodsSpot> machines;  // outputs the player can take from
  std::vector<GoodsSpot> cabinets;
  std::vector<CounterSpot> counters;
  std::vector<PileSpot> piles;
  std::vector<glm::vec3> dirtyTables;
  std::vector<glm::vec3> trashBins;
};

struct ShopGoal {
  GoalKind kind = GoalKind::None;
  glm::vec3 position{0.0f};
};

// Money worth a detour even when it buys nothing yet.
inline constexpr std::int64_t kWorthCollecting = 10;

ShopGoal ChooseGoal(const ShopSituation& situation);

// The one-line hint shown while `kind` is the goal ("" for None).
std::string_view GoalHint(GoalKind kind);

}  // namespace sweetshop
