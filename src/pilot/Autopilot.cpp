// The autopilot deciding what to do next and doing it on the shop floor (the windows of the
// screen are in AutopilotPanels.cpp).

#include "pilot/Autopilot.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "game/ShopRoad.h"
#include "goods/CarryItemCtrl.h"
#include "goods/MixedMachine.h"
#include "goods/TrashBox.h"
#include "player/PlayerController.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "shop/TableController.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "stations/Area.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"

#include <algorithm>
#include <limits>

namespace sweetshop {
namespace {

// Seconds a task may take before the pilot gives up on it.
constexpr double kWalkAllowance = 25.0;
// This and the next three times are added to the walking allowance or used at the station: a
// purchase, for instance, gets 25 + 30 = 55 seconds from the decision on.
constexpr double kBuySeconds = 30.0;
constexpr double kSellSeconds = 40.0;
constexpr double kWaitSeconds = 3.0;
constexpr double kStationSeconds = 10.0;
// Seconds without progress at a station after which the task is over.
constexpr double kQuietSeconds = 0.6;
// Longer than kQuietSeconds, so a gap of less than 1.5 seconds between two customers does not end
// a sale.
constexpr double kSellQuietSeconds = 1.5;
// A volume that could not be reached is left alone this long.
constexpr double kUnreachableSeconds = 20.0;
// Goods no shelf or input has taken for this long go into a box that takes everything: they
// would otherwise fill the hands for as long as their shelves stay full.
constexpr double kUnwantedSeconds = 30.0;
// Pause between two tasks, seconds.
constexpr float kMinPause = 0.1f;
constexpr float kMaxPause = 0.45f;

// Measured on the floor; a difference in height does not count.
float Distance(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

glm::vec3 VolumeCentre(const Collider& volume) {
  return volume.WorldBounds().Center();
}

}  // namespace

std::string_view Autopilot::TaskName(Task task) {
  switch (task) {
    case Task::None:
      return "none";
    case Task::Buy:
      return "buy";
    case Task::Upgrade:
      return "upgrade";
    case Task::Sell:
      return "sell";
    case Task::Fetch:
      return "fetch";
    case Task::Stock:
      return "stock";
    case Task::Collect:
      return "collect";
    case Task::ClearTrash:
      return "clear trash";
    case Task::DumpTrash:
      return "dump trash";
    case Task::Wait:
      return "wait";
    case Task::Claim:
      return "claim";
    case Task::Road:
      return "road";
  }
  return "?";
}

void Autopilot::Start() {
  random_.Seed(seed);
}

void Autopilot::OnDisable() {
  // A finger never stays on the screen after the pilot has gone.
  input_.Stop();
  // Update no longer drives the input once the component is disabled, so the release has to be
  // carried out here.
  input_.Frame();
}

double Autopilot::Now() const {
  return scene().clock().time;
}

glm::vec3 Autopilot::PlayerPosition() const {
  const PlayerController* player = PlayerController::instance.Get();
  // Callers get the origin when there is no player. Update neither decides nor runs a task in that
  // case, so no choice is built on it.
  return player != nullptr ? player->transform().position() : glm::vec3(0.0f);
}

bool Autopilot::PlayerInside(const Collider& volume) const {
  const glm::vec3 p = PlayerPosition();
  return ShopView::AreaOf(volume).Inner(0.1f).Contains({p.x, p.z});
}

CarryItemCtrl* Autopilot::Carrier() const {
  const PlayerController* player = PlayerController::instance.Get();
  return player != nullptr ? player->carryItemCtrl.Get() : nullptr;
}

std::int32_t Autopilot::Room() const {
  const CarryItemCtrl* carrier = Carrier();
  // Held at zero: should the hands hold more than MaxCount, callers see no room instead of a
  // negative number.
  return carrier != nullptr ? std::max(0, carrier->MaxCount - carrier->carryCount) : 0;
}

std::int32_t Autopilot::Money() const {
  const GameManager* game = GameManager::instance.Get();
  return game != nullptr ? game->playerMoney : 0;
}

std::int64_t Autopilot::CheapestPadPrice() const {
  // The maximum is also the answer when there is nothing to save for, and TryCollectForPad tests
  // for it.
  std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
  for (const Ref<Area>& ref : view_.pads) {
    const Area* pad = ref.Get();
    if (pad != nullptr && ShopView::PadUsable(*pad))
      cheapest = std::min(cheapest, ShopView::PadPrice(*pad));
  }
  // The road on is saved for like a pad.
  if (const ShopRoad* road = RoadOn(); road != nullptr && road->Price() > 0)
    cheapest = std::min<std::int64_t>(cheapest, road->Price());
  return cheapest;
}

bool Autopilot::Unreachable(const Collider* volume) const {
  for (const auto& [ref, until] : unreachable_) {
    // The time is checked as well as the volume, because lapsed entries stay in the list until the
    // next Decide erases them.
    if (ref.Get() == volume && until > Now()) return true;
  }
  return false;
}

// ---- Frame ----------------------------------------------------------------------------------

void Autopilot::ShopChanged() {
  const GameManager* game = GameManager::instance.Get();
  // The road counts as taken only when the new shop has the level that Begin noted. A target of 0
  // means that no road was under way.
  if (game != nullptr && roadTarget_ != 0 && game->currentLevel == roadTarget_)
    ++counters_.roadsTaken;
  roadTarget_ = 0;
  job_ = Job{};
  route_.Clear();
  input_.Stop();
  unreachable_.clear();
  deadButtons_.clear();
  upgradeSpent_ = 0;
  // Zero makes the refresh test in Update pass in this same frame, so the view holds the new
  // shop's stations before the next decision, which comes 0.45 seconds later at the earliest.
  nextRefresh_ = 0.0;
  nextDecision_ = Now() + static_cast<double>(kMaxPause);
}

void Autopilot::Update() {
  // Between two shops neither manager is there for a frame; the new one marks the change.
  if (Component* manager = GameManager::instance.Get(); manager != manager_.Get()) {
    // The first manager ever seen is not a change of shop, and neither is the frame without one.
    if (hadManager_ && manager != nullptr) ShopChanged();
    manager_ = manager;
    hadManager_ = hadManager_ || manager != nullptr;
  }
  const double now = Now();
  const std::size_t bought = GameStats::Current().stationsBought.size();
  // A purchase changes which stations there are, so a new count of bought stations refreshes the
  // view without waiting for the interval.
  if (now >= nextRefresh_ || bought != boughtSeen_) {
    view_.Refresh(scene());
    nextRefresh_ = now + kRefreshSeconds;
    if (bought != boughtSeen_) upgradeSpent_ = 0;
    boughtSeen_ = bought;
  }
  if (PlayerController::instance.Get() == nullptr) {
    // The task is kept while there is no player and goes on when one is back, but its deadline
    // keeps running.
    input_.Stop();
  } else {
    // Deciding and doing share a frame: a task begun here takes its first step right below.
    if (job_.task == Task::None && now >= nextDecision_) Begin(Decide());
    if (job_.task != Task::None) {
      RunJob();
    } else {
      input_.Stop();
    }
  }
  // The count is read on both sides of Frame, so the difference is the number of taps completed by
  // this call.
  const std::int64_t tapsBefore = input_.tapsDone();
  input_.Frame();
  if (input_.tapsDone() != tapsBefore) {
    counters_.taps += input_.tapsDone() - tapsBefore;
    releaseFrame_ = Time::frameCount();
  }
}

// ---- Deciding -------------------------------------------------------------------------------

Autopilot::Job Autopilot::Decide() {
  std::erase_if(unreachable_, [&](const auto& entry) { return entry.second <= Now(); });
  std::erase_if(deadButtons_, [&](const auto& entry) { return entry.second <= Now(); });
  Job job;
  // The order of the calls is the priority, and the first that succeeds ends the search. Piles
  // come up three times: when the money lying about brings the cheapest pad or road within reach,
  // then from kPileWorthTaking up, and at last down to an amount of 1, just ahead of waiting at a
  // counter.
  if (TryClaim(job) || TryDumpTrash(job) || TryDumpUnwanted(job) || TryBuy(job) || TryRoad(job) ||
      TryCollectForPad(job) || TryUpgrade(job) || TrySell(job, false) || TryStock(job) ||
      TryFetch(job) || TryCollect(job, kPileWorthTaking) || TryClearTrash(job) ||
      TryCollect(job, 1) || TryWait(job)) {
    return job;
  }
  // This job has no volume, so RunJob lets the player stand until the deadline passes a second
  // later, which counts as success for a wait.
  job.task = Task::Wait;
  job.deadline = Now() + 1.0;
  return job;
}

// Returns the box together with its volume, or two nulls when no accepted box has a volume that
// may be tried. Of two equally distant boxes the first in the view's list stays.
template <typename Accepts>
std::pair<TrashBox*, Collider*> Autopilot::NearestTrashBox(Accepts&& accepts) const {
  const glm::vec3 here = PlayerPosition();
  std::pair<TrashBox*, Collider*> best{nullptr, nullptr};
  float bestDistance = std::numeric_limits<float>::max();
  for (const Ref<TrashBox>& ref : view_.trashBoxes) {
    TrashBox* box = ref.Get();
    if (box == nullptr || !accepts(*box)) continue;
    Collider* volume = ShopView::VolumeOf(box->gameObject());
    if (volume == nullptr || Unreachable(volume)) continue;
    const float d = Distance(here, VolumeCentre(*volume));
    if (d < bestDistance) {
      bestDistance = d;
      best = {box, volume};
    }
  }
  return best;
}

bool Autopilot::TryDumpTrash(Job& job) {
  const CarryItemCtrl* carrier = Carrier();
  if (carrier == nullptr || !ShopView::CarriesAny(*carrier, ItemType::Trash)) return false;
  // A box that takes everything would swallow good goods too; only when nothing else is held.
  const bool onlyTrash = ShopView::Carried(*carrier, ItemType::Nothing) == 0;
  const auto [bestBox, best] = NearestTrashBox([&](const TrashBox& box) {
    return box.transhBoxType == TranshBoxType::OnlyTrash || onlyTrash;
  });
  if (best == nullptr) return false;
  job.task = Task::DumpTrash;
  job.station = bestBox;
  job.volume = best;
  job.type = ItemType::Trash;
  job.deadline = Now() + kWalkAllowance;
  return true;
}

// Depends on earlier calls: unwantedSince_ is the time since which no sink with room has wanted
// anything in the hands, and -1 means that the clock is not running. The first call without a
// taker only starts it. If that happens at 100, a call from 130 on may send the goods to a box
// that takes everything, unless an earlier call found a taker or hands without such goods and
// stopped the clock.
bool Autopilot::TryDumpUnwanted(Job& job) {
  const CarryItemCtrl* carrier = Carrier();
  if (carrier == nullptr || ShopView::Carried(*carrier, ItemType::Nothing) == 0) {
    unwantedSince_ = -1.0;
    return false;
  }
  const std::vector<GoodsSink> sinks = view_.Sinks();
  const bool wanted = std::any_of(sinks.begin(), sinks.end(), [&](const GoodsSink& sink) {
    return sink.room > 0 && ShopView::CarriesAny(*carrier, sink.type);
  });
  if (wanted || unwantedSince_ < 0.0) {
    unwantedSince_ = wanted ? -1.0 : Now();
    return false;
  }
  if (Now() - unwantedSince_ < kUnwantedSeconds) return false;
  const auto [bestBox, best] = NearestTrashBox(
      [](const TrashBox& box) { return box.transhBoxType == TranshBoxType::AllItem; });
  if (best == nullptr) return false;
  job.task = Task::DumpTrash;
  job.station = bestBox;
  job.volume = best;
  job.type = ItemType::Nothing;  // everything goes
  job.deadline = Now() + kWalkAllowance;
  return true;
}

bool Autopilot::TryBuy(Job& job) {
  const std::int32_t money = Money();
  const glm::vec3 here = PlayerPosition();
  Area* best = nullptr;
  Collider* bestVolume = nullptr;
  std::int64_t bestPrice = std::numeric_limits<std::int64_t>::max();
  float bestDistance = std::numeric_limits<float>::max();
  for (const Ref<Area>& ref : view_.pads) {
    Area* pad = ref.Get();
    if (pad == nullptr || !ShopView::PadUsable(*pad)) continue;
    const std::int64_t price = ShopView::PadPrice(*pad);
    // A pad with nothing left to pay passes the price test even with an empty purse, so the second
    // test asks for at least 1 unless the pad is an advert pad.
    if (price > money || (!pad->isAdsUnlock && money < 1)) continue;
    Collider* volume = ShopView::VolumeOf(pad->gameObject());
    if (volume == nullptr || Unreachable(volume)) continue;
    const float d = Distance(here, VolumeCentre(*volume));
    // The cheapest pad wins however far it is; distance only settles equal prices.
    if (price < bestPrice || (price == bestPrice && d < bestDistance)) {
      best = pad;
      bestVolume = volume;
      bestPrice = price;
      bestDistance = d;
    }
  }
  if (best == nullptr) return false;
  job.task = Task::Buy;
  job.station = best;
  job.volume = bestVolume;
  job.node = best->stageNode;
  // RunJob reads the purchase off this value: a node at level 2 now counts as bought once it shows
  // 3.
  job.startValue = best->stageNode->currentLevel;
  job.deadline = Now() + kWalkAllowance + kBuySeconds;
  return true;
}

ShopRoad* Autopilot::RoadOn() const {
  const GameManager* game = GameManager::instance.Get();
  // While any station is left there is no road on, which also keeps the road's price out of
  // CheapestPadPrice.
  if (game == nullptr || !StageManager::StationsLeft(scene()).empty()) return nullptr;
  ShopRoad* best = nullptr;
  for (const Ref<ShopRoad>& ref : view_.roads) {
    ShopRoad* road = ref.Get();
    // Only a road to a higher level will do, and the lowest target wins: at level 1, with roads to
    // 2 and 3 showing, the pilot takes the one to 2.
    if (road == nullptr || !road->isShow() || road->targetLevel <= game->currentLevel) continue;
    if (best == nullptr || road->targetLevel < best->targetLevel) best = road;
  }
  return best;
}

bool Autopilot::TryRoad(Job& job) {
  ShopRoad* road = RoadOn();
  if (road == nullptr || road->Price() > Money()) return false;
  Collider* volume = ShopView::VolumeOf(road->gameObject());
  if (volume == nullptr || Unreachable(volume)) return false;
  job.task = Task::Road;
  job.station = road;
  job.volume = volume;
  job.deadline = Now() + kWalkAllowance + kBuySeconds;
  return true;
}

bool Autopilot::TryCollect(Job& job, std::int32_t worth) {
  const glm::vec3 here = PlayerPosition();
  MoneyArea* best = nullptr;
  Collider* bestVolume = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const Ref<MoneyArea>& ref : view_.piles) {
    MoneyArea* pile = ref.Get();
    // A worth below 1 is raised to 1, so an empty pile is not chosen.
    if (pile == nullptr || pile->moneyCount < std::max(1, worth)) continue;
    Collider* volume = ShopView::VolumeOf(pile->gameObject());
    if (volume == nullptr || Unreachable(volume)) continue;
    const float d = Distance(here, VolumeCentre(*volume));
    if (d < bestDistance) {
      bestDistance = d;
      best = pile;
      bestVolume = volume;
    }
  }
  if (best == nullptr) return false;
  job.task = Task::Collect;
  job.station = best;
  job.volume = bestVolume;
  job.deadline = Now() + kWalkAllowance;
  return true;
}

bool Autopilot::TryCollectForPad(Job& job) {
  const std::int64_t cheapest = CheapestPadPrice();
  if (cheapest == std::numeric_limits<std::int64_t>::max() || cheapest <= Money()) return false;
  std::int64_t lying = 0;
  for (const Ref<MoneyArea>& ref : view_.piles) {
    if (const MoneyArea* pile = ref.Get()) lying += std::max(0, pile->moneyCount);
  }
  // Checks that the walk can pay off at all. With 40 in hand, piles of 30 and 35 and a pad at 100,
  // the total of 105 is enough, so the nearest pile is taken whatever its size; a later decision
  // can fetch the other.
  if (Money() + lying < cheapest) return false;
  return TryCollect(job, 1);
}

bool Autopilot::TrySell(Job& job, bool waiting) {
  const glm::vec3 here = PlayerPosition();
  CounterController* best = nullptr;
  Collider* bestVolume = nullptr;
  // A counter has to beat this queue length or equal it at a shorter distance. Waiting starts from
  // -1, so that even a counter without customers can be chosen; selling skips those in the loop.
  int bestQueue = waiting ? -1 : 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (const Ref<CounterController>& ref : view_.counters) {
    CounterController* counter = ref.Get();
    if (counter == nullptr || ShopView::CounterSellsAlone(*counter) || !counter->sellArea) continue;
    const int queue = ShopView::QueueLength(*counter);
    if (!waiting && queue == 0) continue;
    Collider* volume = ShopView::VolumeOf(*counter->sellArea);
    if (volume == nullptr || Unreachable(volume)) continue;
    const float d = Distance(here, VolumeCentre(*volume));
    if (queue > bestQueue || (queue == bestQueue && d < bestDistance)) {
      best = counter;
      bestVolume = volume;
      bestQueue = queue;
      bestDistance = d;
    }
  }
  if (best == nullptr) return false;
  job.task = waiting ? Task::Wait : Task::Sell;
  job.station = best;
  job.volume = bestVolume;
  job.deadline = Now() + kWalkAllowance + (waiting ? kWaitSeconds : kSellSeconds);
  return true;
}

bool Autopilot::TryWait(Job& job) {
  return TrySell(job, true);
}

bool Autopilot::TryStock(Job& job) {
  const CarryItemCtrl* carrier = Carrier();
  if (carrier == nullptr || ShopView::Carried(*carrier, ItemType::Nothing) == 0) return false;
  const glm::vec3 here = PlayerPosition();
  const GoodsSink* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  // `best` points into this list, so the list has to live until the job is filled in.
  const std::vector<GoodsSink> sinks = view_.Sinks();
  for (const GoodsSink& sink : sinks) {
    if (sink.room <= 0 || !ShopView::CarriesAny(*carrier, sink.type)) continue;
    if (Unreachable(sink.volume.Get())) continue;
    // Shelves customers take from come first, empty ones most of all.
    float score = Distance(here, VolumeCentre(*sink.volume));
    // The bonus is taken off the distance. An empty shelf 25 away scores 5 and beats a machine
    // input 6 away, while a shelf with some goods at the same 25 scores 17 and loses to it.
    if (sink.cabinet) score -= sink.held == 0 ? 20.0f : 8.0f;
    if (score < bestScore) {
      bestScore = score;
      best = &sink;
    }
  }
  if (best == nullptr) return false;
  job.task = Task::Stock;
  job.station = best->station;
  job.volume = best->volume;
  job.type = best->type;
  job.startValue = ShopView::Carried(*carrier, best->type);
  job.deadline = Now() + kWalkAllowance + kStationSeconds;
  return true;
}

bool Autopilot::TryFetch(Job& job) {
  const std::int32_t room = Room();
  const CarryItemCtrl* carrier = Carrier();
  if (room <= 0 || carrier == nullptr) return false;
  const std::vector<GoodsSink> sinks = view_.Sinks();
  const std::vector<GoodsSource> sources = view_.Sources();
  // A mixing machine is worth feeding only while its product has a shelf.
  auto productShelved = [&](const Component* station) {
    const auto* mixer = dynamic_cast<const MixedMachine*>(station);
    // Any station other than a mixing machine passes, so shelves are not held back by this test.
    if (mixer == nullptr) return true;
    return std::any_of(sinks.begin(), sinks.end(), [&](const GoodsSink& s) {
      return s.cabinet && s.type == mixer->productType;
    });
  };
  const glm::vec3 here = PlayerPosition();
  const GoodsSource* bestSource = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  std::int32_t bestAmount = 0;
  for (const GoodsSink& sink : sinks) {
    if (sink.room <= 0 || !productShelved(sink.station.Get())) continue;
    if (Unreachable(sink.volume.Get())) continue;
    // What the player already carries of that kind goes toward the need.
    const std::int32_t need = sink.room - ShopView::Carried(*carrier, sink.type);
    // A sink with room for 6 while 4 goods of its kind are in hand needs 2 more; at zero or below,
    // the hands already hold enough for it.
    if (need <= 0) continue;
    for (const GoodsSource& source : sources) {
      if (source.type != sink.type || source.available <= 0 || Unreachable(source.volume.Get()))
        continue;
      if (source.station.Get() == nullptr) continue;
      // Scores the whole trip, from the player to the source and on to the sink, with the shelf
      // bonus of TryStock. A source 3 away whose sink lies 12 further on scores 15, or -5 when
      // that sink is an empty shelf.
      float score = Distance(here, VolumeCentre(*source.volume)) +
                    Distance(VolumeCentre(*source.volume), VolumeCentre(*sink.volume));
      if (sink.cabinet) score -= sink.held == 0 ? 20.0f : 8.0f;
      if (score < bestScore) {
        bestScore = score;
        bestSource = &source;
        // The tightest of the three limits decides: room for 5, a need of 8 and 3 goods available
        // make a run for 3.
        bestAmount = std::min({room, need, source.available});
      }
    }
  }
  if (bestSource == nullptr || bestAmount <= 0) return false;
  job.task = Task::Fetch;
  job.station = bestSource->station;
  job.volume = bestSource->volume;
  job.type = bestSource->type;
  job.amount = bestAmount;
  // Goods of this kind may already be in hand, so the fetch step counts the new ones from here.
  job.startValue = ShopView::Carried(*carrier, bestSource->type);
  job.deadline = Now() + kWalkAllowance + kStationSeconds;
  return true;
}

bool Autopilot::TryClearTrash(Job& job) {
  if (Room() <= 0) return false;
  const glm::vec3 here = PlayerPosition();
  TableController* best = nullptr;
  Collider* bestVolume = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const Ref<TableController>& ref : view_.tables) {
    TableController* table = ref.Get();
    if (table == nullptr || table->trashStack.empty()) continue;
    Collider* volume = ShopView::VolumeOf(table->gameObject());
    if (volume == nullptr || Unreachable(volume)) continue;
    const float d = Distance(here, VolumeCentre(*volume));
    if (d < bestDistance) {
      bestDistance = d;
      best = table;
      bestVolume = volume;
    }
  }
  if (best == nullptr) return false;
  job.task = Task::ClearTrash;
  job.station = best;
  job.volume = bestVolume;
  job.deadline = Now() + kWalkAllowance + kStationSeconds;
  return true;
}

// Tries Decide's choices on a throwaway job, only to learn whether one would succeed. A sale is
// left just for the first group; a player who merely waits also leaves for upgrades, customers,
// goods, larger piles and table trash. TryDumpUnwanted stays out, so looking around does not move
// its clock.
bool Autopilot::BetterThanWaiting(bool waiting) {
  Job scratch;
  if (TryDumpTrash(scratch) || TryBuy(scratch) || TryRoad(scratch) || TryCollectForPad(scratch))
    return true;
  if (!waiting) return false;
  scratch = Job{};
  return TryUpgrade(scratch) || TrySell(scratch, false) || TryStock(scratch) || TryFetch(scratch) ||
         TryCollect(scratch, kPileWorthTaking) || TryClearTrash(scratch);
}

// ---- Doing ----------------------------------------------------------------------------------

void Autopilot::Begin(const Job& job) {
  job_ = job;
  job_.started = Now();
  // The target level is kept outside the job, because ShopChanged compares it with the new shop's
  // level, when the road's own component may be gone.
  if (const auto* road = dynamic_cast<const ShopRoad*>(job_.station.Get());
      road != nullptr && job_.task == Task::Road)
    roadTarget_ = road->targetLevel;
  // Pads, piles and trash boxes act when the player enters them: one already standing inside
  // walks out and back in.
  const bool entersCount = job_.task == Task::Buy || job_.task == Task::Collect ||
                           job_.task == Task::DumpTrash || job_.task == Task::Road;
  if (entersCount && job_.volume && PlayerInside(*job_.volume)) job_.mustExitFirst = true;
  route_.Clear();
  nextLookUp_ = Now() + kLookUpSeconds;
  if (trace) {
    const Component* station = job_.station.Get();
    const Button* button = job_.button.Get();
    Log::Info("pilot: {:.2f} {} {} money {} carry {}", Now(), TaskName(job_.task),
              station != nullptr  ? station->gameObject().Path()
              : button != nullptr ? button->gameObject().Path()
                                  : std::string("-"),
              Money(), Carrier() != nullptr ? Carrier()->carryCount : 0);
  }
}

void Autopilot::Finish(bool succeeded) {
  if (trace && !succeeded) Log::Info("pilot: {:.2f} gave up {}", Now(), TaskName(job_.task));
  ++counters_.tasks;
  if (!succeeded) ++counters_.tasksFailed;
  job_ = Job{};
  route_.Clear();
  input_.Stop();
  // The pause follows success and failure alike, so a task that fails at once is not taken up
  // again in the very next frame.
  nextDecision_ = Now() + static_cast<double>(random_.Range(kMinPause, kMaxPause));
}

// Brings the player into the task's volume over many frames and returns true only while the player
// stands in it. It first walks out if mustExitFirst is set, then walks in, then holds still. It
// may call Finish itself, which clears job_, so after a false the caller must leave the task alone
// for this frame.
bool Autopilot::Reach() {
  Collider* volume = job_.volume.Get();
  if (volume == nullptr || !volume->isActiveAndEnabled()) {
    Finish(false);
    return false;
  }
  const PlayerController* player = PlayerController::instance.Get();
  const float angle = player != nullptr ? player->rotateAngle : 120.0f;
  const glm::vec3 here = PlayerPosition();
  const StandArea area = ShopView::AreaOf(*volume);

  if (job_.mustExitFirst) {
    // The way out is planned once and followed over the next frames. Clearing the route on arrival
    // makes the following call plan the way in.
    if (!route_.planned()) route_.PlanExit(scene(), here, area);
    const std::optional<glm::vec2> way = route_.Steer(scene(), here, Now());
    if (route_.arrived()) {
      job_.mustExitFirst = false;
      route_.Clear();
    } else if (route_.failed()) {
      // A failed exit ends the task without marking the volume as unreachable, unlike a failed way
      // in further down.
      Finish(false);
    } else if (way) {
      input_.Steer(*way, angle);
    }
    return false;
  }
  if (job_.inside) {
    if (PlayerInside(*volume)) {
      input_.Stop();
      return true;
    }
    job_.inside = false;  // pushed out: walk back in
    route_.Clear();
  }
  if (!route_.planned()) route_.Plan(scene(), here, area);
  const std::optional<glm::vec2> way = route_.Steer(scene(), here, Now());
  if (route_.arrived()) {
    input_.Stop();
    job_.inside = true;
    // Both clocks start at each arrival: arrivedAt for waits of a fixed length, quietSince for the
    // time without progress. A player pushed out and back in therefore gets the full time again.
    job_.arrivedAt = Now();
    job_.quietSince = Now();
    return true;
  }
  if (route_.failed()) {
    unreachable_.emplace_back(volume, Now() + kUnreachableSeconds);
    Finish(false);
    return false;
  }
  if (way) {
    input_.Steer(*way, angle);
  } else {
    // No direction this frame, though the route has neither ended nor failed: let go instead of
    // keeping the last direction.
    input_.Stop();
  }
  return false;
}

// Runs one frame of the current task. The deadline comes first, so it also binds a task that never
// gets to its station. Upgrade and Claim have steps of their own and skip the walking. A purchase
// is checked before Reach, which would take the hidden pad's inactive volume for a failure.
void Autopilot::RunJob() {
  if (Now() > job_.deadline) {
    // Selling and waiting simply end; anything else ran out of time.
    const bool timed = job_.task == Task::Wait || job_.task == Task::Sell;
    if (job_.task == Task::Upgrade && job_.phase < 4) {
      // Never leave the panel open behind.
      const UIManager* ui = UIManager::instance.Get();
      if (ui != nullptr && ui->mainPanel && ui->mainPanel->activeSelf() && ui->closed) {
        input_.Tap(ui->closed->WorldRect().center());
      }
    }
    Finish(timed);
    return;
  }
  if (job_.task == Task::Upgrade) {
    if (StepUpgrade()) Finish(true);
    return;
  }
  if (job_.task == Task::Claim) {
    if (StepClaim()) Finish(true);
    return;
  }
  if (job_.task == Task::Buy) {
    // The bought pad hides at once; the level tells that the purchase went through.
    const StageNode* node = job_.node.Get();
    if (node != nullptr && node->currentLevel > job_.startValue) {
      ++counters_.padsBought;
      Finish(true);
      return;
    }
  }
  if (!job_.volume) {
    input_.Stop();  // a plain pause where the player stands
    return;
  }
  if (!Reach()) return;
  if (StepAtStation()) Finish(true);
}

// Runs while the player stands in the volume and returns true when the task is over. That counts
// as success even if the station has gone or nothing moves any more; failure comes from Reach or
// from the deadline in RunJob.
bool Autopilot::StepAtStation() {
  const double now = Now();
  // Progress restarts the clock, so the result is true only once the given seconds have passed
  // without any. A caller that passes false every time gets a plain timer from the last restart.
  auto quietFor = [&](bool progress, double seconds) {
    if (progress) job_.quietSince = now;
    return now - job_.quietSince >= seconds;
  };
  const CarryItemCtrl* carrier = Carrier();
  switch (job_.task) {
    case Task::Buy: {
      const auto* pad = dynamic_cast<const Area*>(job_.station.Get());
      const StageNode* node = job_.node.Get();
      if (pad == nullptr || node == nullptr || !pad->isActiveAndEnabled()) return true;
      if (!pad->isSpend && now - job_.arrivedAt > 1.0) {
        // The pad did not see the player come in: step off and on again.
        job_.mustExitFirst = true;
        job_.inside = false;
        route_.Clear();
        return false;
      }
      // With the money gone the pad gets one more second, counted from the last frame that still
      // had some, because the line below restarts the clock.
      if (!pad->isAdsUnlock && Money() <= 0) return quietFor(false, 1.0);
      job_.quietSince = now;
      return false;
    }
    case Task::Road: {
      // Standing still until the shop changes (ShopChanged ends the task); a pad that did not
      // act in time is left and tried again later.
      const auto* road = dynamic_cast<const ShopRoad*>(job_.station.Get());
      if (road == nullptr || !road->isShow()) return true;
      // Allows two seconds beyond the standing time. Walking back in sets arrivedAt anew, so each
      // try gets the full time until the deadline ends the task.
      if (now - job_.arrivedAt > static_cast<double>(ShopRoad::kStandSeconds) + 2.0) {
        job_.mustExitFirst = true;
        job_.inside = false;
        route_.Clear();
      }
      return false;
    }
    case Task::Collect: {
      const auto* pile = dynamic_cast<const MoneyArea*>(job_.station.Get());
      if (pile == nullptr || pile->moneyCount == 0) return true;
      // A pile acts on entry, so if money still lies there after half a second, the flag makes
      // Reach walk the player out and in again. The task itself goes on.
      if (now - job_.arrivedAt > 0.5) {
        job_.mustExitFirst = true;
        job_.inside = false;
        route_.Clear();
      }
      return false;
    }
    case Task::Sell:
    case Task::Wait: {
      const auto* counter = dynamic_cast<const CounterController*>(job_.station.Get());
      if (counter == nullptr || ShopView::CounterSellsAlone(*counter)) return true;
      // The search goes through many stations and sinks, so it runs once per kLookUpSeconds and
      // not in each frame. A hit only ends this task; Decide makes the actual choice after the
      // pause.
      if (now >= nextLookUp_) {
        nextLookUp_ = now + kLookUpSeconds;
        if (BetterThanWaiting(job_.task == Task::Wait)) return true;
      }
      if (job_.task == Task::Wait) return now - job_.arrivedAt >= kWaitSeconds;
      // A queue counts as progress, so the sale ends once the counter has had no customers for 1.5
      // seconds.
      return quietFor(ShopView::QueueLength(*counter) > 0, kSellQuietSeconds);
    }
    case Task::Fetch: {
      if (carrier == nullptr || Room() <= 0) return true;
      const int carried = ShopView::Carried(*carrier, job_.type);
      // With 2 such goods in hand at the decision and an amount of 3, the run ends at 5.
      if (carried >= job_.startValue + job_.amount) return true;
      const bool progress = carried != job_.lastCount;
      job_.lastCount = carried;
      // Each change in the count restarts the clock; 1.2 seconds without one end the run with
      // whatever has been picked up.
      return quietFor(progress, kQuietSeconds * 2.0);
    }
    case Task::Stock: {
      if (carrier == nullptr) return true;
      const int carried = ShopView::Carried(*carrier, job_.type);
      if (carried == 0) return true;
      const bool progress = carried != job_.lastCount;
      job_.lastCount = carried;
      // If the count stands still for 0.6 seconds, the station is taking no more for now, and the
      // rest stays in the hands for the next decision.
      return quietFor(progress, kQuietSeconds);
    }
    case Task::ClearTrash: {
      const auto* table = dynamic_cast<const TableController*>(job_.station.Get());
      if (table == nullptr || table->trashStack.empty() || Room() <= 0) return true;
      // No progress is reported, so the task ends 1.2 seconds after arrival even if trash is left;
      // a later decision can pick the table again.
      return quietFor(false, kQuietSeconds * 2.0);
    }
    case Task::DumpTrash: {
      if (carrier == nullptr) return true;
      // A trash run is done when no trash is left, while a run with unwanted goods goes on until
      // the hands are empty.
      if (!ShopView::CarriesAny(*carrier, ItemType::Trash) &&
          (job_.type == ItemType::Trash || carrier->carryCount == 0)) {
        // Stops the clock, so goods that find no taker later get their full 30 seconds.
        if (job_.type == ItemType::Nothing) unwantedSince_ = -1.0;
        return true;
      }
      // Boxes act on entry too: after 1.5 seconds without the hands being cleared, walk out and in
      // again.
      if (now - job_.arrivedAt > 1.5) {
        job_.mustExitFirst = true;
        job_.inside = false;
        route_.Clear();
      }
      return false;
    }
    default:
      return true;
  }
}

}  // namespace sweetshop

namespace sweetshop {

Autopilot* AttachAutopilot(Scene& scene, std::uint64_t seed) {
  // The object is switched on only at the end, so the seed is in place before Start reads it.
  GameObject* object = scene.CreateObject("Autopilot", nullptr, false);
  auto* pilot = object->AddComponent<Autopilot>();
  pilot->seed = seed;
  // It plays on along the road, shop after shop.
  scene.DontDestroyOnLoad(object);
  object->SetActive(true);
  return pilot;
}

}  // namespace sweetshop
