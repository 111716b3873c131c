/*
 * Picks one goal by going down a fixed list of kinds and returning at the first that has a
 * candidate. Each step offers its candidates to its own Nearest, which holds the closest so far,
 * and the winner is tagged with the kind of the step. GoalHint turns that kind into a line of
 * text. Nothing is kept between calls, so equal situations give equal goals.
 */
#include "guide/ShopGoal.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace sweetshop {

namespace {

// Distance on the floor: heights of markers differ and do not make a walk longer.
float FloorDistance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Keeps the nearest of the candidates offered; the first of equals stays.
class Nearest {
 public:
  explicit Nearest(glm::vec3 from) : from_(from) {}
  void Offer(glm::vec3 position) {
    const float d = FloorDistance(from_, position);
    if (d < best_) {
      best_ = d;
      position_ = position;
    }
  }
  bool found() const { return best_ < std::numeric_limits<float>::infinity(); }
  ShopGoal As(GoalKind kind) const { return {kind, position_}; }

 private:
  glm::vec3 from_;
  glm::vec3 position_{0.0f};
  float best_ = std::numeric_limits<float>::infinity();
};

bool Carries(const ShopSituation& s, std::int32_t itemType) {
  return std::find(s.carried.begin(), s.carried.end(), itemType) != s.carried.end();
}

bool Affordable(const PadSpot& pad, std::int64_t money) {
  // The price must be above zero, or a pad with nothing left to pay would pass the money test and
  // become a goal.
  return pad.advert || (pad.price > 0 && money >= pad.price);
}

}  // namespace

ShopGoal ChooseGoal(const ShopSituation& s) {
  if (s.carriesTrash) {
    Nearest bin(s.player);
    for (const glm::vec3& at : s.trashBins) bin.Offer(at);
    // Without a bin the search goes on, so carried trash does not leave the player without a goal.
    if (bin.found()) return bin.As(GoalKind::Bin);
  }

  Nearest counter(s.player);
  for (const CounterSpot& c : s.counters)
    if (c.waiting > 0 && !c.sellsAlone && !c.selling) counter.Offer(c.position);
  if (counter.found()) return counter.As(GoalKind::Sell);

  // An empty cabinet with goods for it in hand is closer to done than one whose goods are
  // still at the machine.
  Nearest shelf(s.player);
  Nearest machine(s.player);
  for (const GoodsSpot& cabinet : s.cabinets) {
    if (cabinet.count > 0) continue;
    if (Carries(s, cabinet.itemType)) {
      shelf.Offer(cabinet.position);
      continue;
    }
    // Machines compete by their distance from the player, not from the cabinet. One that serves
    // several empty cabinets is offered again for each, which changes nothing.
    for (const GoodsSpot& m : s.machines)
      if (m.itemType == cabinet.itemType && m.count > 0) machine.Offer(m.position);
  }
  if (shelf.found()) return shelf.As(GoalKind::Stock);
  if (machine.found()) return machine.As(GoalKind::Restock);

  Nearest pad(s.player);
  std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
  for (const PadSpot& p : s.pads) {
    if (Affordable(p, s.money)) pad.Offer(p.position);
    // Affordable pads count here too, but they make Buy return first, so further down this is the
    // cheapest paid pad still out of reach.
    if (!p.advert && p.price > 0) cheapest = std::min(cheapest, p.price);
  }
  if (pad.found()) return pad.As(GoalKind::Buy);

  Nearest pile(s.player);
  for (const PileSpot& p : s.piles) {
    if (p.value <= 0) continue;
    // With 40 in hand, a pad at 45 and a pile of 6, the sum 46 reaches the price, so the pile
    // counts although it is below kWorthCollecting. The maximum value means that there is no paid
    // pad.
    const bool buysAPad =
        cheapest != std::numeric_limits<std::int64_t>::max() && s.money + p.value >= cheapest;
    if (p.value >= kWorthCollecting || buysAPad) pile.Offer(p.position);
  }
  if (pile.found()) return pile.As(GoalKind::Collect);

  if (!s.cleanerBought) {
    Nearest table(s.player);
    for (const glm::vec3& at : s.dirtyTables) table.Offer(at);
    if (table.found()) return table.As(GoalKind::Clean);
  }
  return {};
}

std::string_view GoalHint(GoalKind kind) {
  switch (kind) {
    case GoalKind::Bin:
      return "Throw the trash into the bin";
    case GoalKind::Sell:
      return "Customers are waiting: stand at the counter";
    case GoalKind::Stock:
      return "Put the goods on the empty shelf";
    case GoalKind::Restock:
      return "A shelf is empty: bring goods from the machine";
    case GoalKind::Buy:
      return "You can afford this: stand on the pad";
    case GoalKind::Collect:
      return "Collect the money";
    case GoalKind::Clean:
      return "Carry the table's trash to the bin";
    case GoalKind::None:
      break;
  }
  return "";
}

}  // namespace sweetshop
