#pragma once
// Autopilot: plays the level like a sensible new player, through the same input a person uses.
// It steers the player with the floating joystick (pointer press, drag, release; PilotInput)
// and buys upgrades by tapping the upgrade panel's buttons; it never writes money, levels or
// any other game state itself.
//
// What it does, in order of preference whenever it is free to choose:
//   0. an offline-earnings offer on the screen: tap its button and take the money;
//   1. carrying trash: throw it into a trash box; carrying goods that no shelf or input has had
//      room for in half a minute: throw them into a box that takes everything;
//   2. a pad it can pay for (or a free advert pad): walk onto it and stand still until bought;
//      money lying in piles that would pay for one: pick it up first;
//   2b. once the shop has no station left: the road on to the next shop, when it can pay for
//      it (saving for it as for a pad); it plays on in the next shop;
//   3. a free upgrade step, or a paid one it can afford while the paid steps since the last
//      station cost at most a third or so of the cheapest pad in sight (spare change, not the
//      savings for the next station);
//   4. customers waiting at a counter that has no cashier: stand in its selling area;
//   5. carrying goods: stock a cabinet of their kind or a mixing machine's input;
//   6. goods wanted somewhere (a cabinet or an input with room) and ready at a machine or a
//      mixing machine's output: fetch them;
//   7. a money pile worth picking up, trash on a table;
//   8. otherwise wait at a counter's selling area.
// While selling or waiting it looks up every half second for something better (a pad that
// became affordable, trash to clear). It pauses a short, random moment between tasks, as a
// person does; the pauses come from its own Random, seeded with `seed`, so a run repeats
// exactly for the same seed.
//
// The player's own levels (the panel row without a station) cost nothing; the pilot raises
// each by one step at most every kPlayerStepSeconds, up to kPlayerLevelCap, as a player finds
// out about them, instead of all at once. Away earnings pay only at a later start, so it buys
// their steps only once no pad is left to save for.
//
// Attach it to any object of a level; it finds the player, the joystick and the panel through
// their `instance` fields and the scene's queries. Its object survives scene loads: when
// another shop starts (a new game manager) it drops what it was doing and looks afresh. It runs
// after every game component of a frame (kExecutionOrder), so the input it feeds is read in the
// next frame. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "framework/GameTypes.h"
#include "pilot/PilotInput.h"
#include "pilot/PilotRoute.h"
#include "pilot/ShopView.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sweetshop {

class Button;
class CarryItemCtrl;
class PlayerController;
class ShopRoad;
class Scene;
class StageNode;

class Autopilot : public Component {
 public:
  static constexpr int kExecutionOrder = 10000;
  // Station lists are gathered again after every purchase (stations and pads appear only
  // then) and at least this often.
  static constexpr double kRefreshSeconds = 10.0;
  static constexpr double kLookUpSeconds = 0.5;         // a long task checks for better ones
  static constexpr double kPlayerStepSeconds = 45.0;    // between two free player steps
  static constexpr std::int32_t kPlayerLevelCap = 5;    // free player levels it takes
  static constexpr std::int32_t kPileWorthTaking = 15;  // money a pile must hold to be a task
  static constexpr int kMaxUpgradesPerVisit = 4;        // steps bought per opening of the panel

  std::uint64_t seed = 0;
  bool trace = false;  // log every task as it begins and ends (info level, "pilot: ...")

  enum class Task : std::uint8_t {
    None,
    Buy,
    Upgrade,
    Sell,
    Fetch,
    Stock,
    Collect,
    ClearTrash,
    DumpTrash,
    Wait,
    Claim,
    Road
  };
  static std::string_view TaskName(Task task);

  // What the pilot has done so far (for tests and the run log).
  struct Counters {
    std::int64_t tasks = 0;
    std::int64_t tasksFailed = 0;  // given up: no way there, or nothing happened in time
    std::int64_t padsBought = 0;   // levels bought on pads while the pilot stood there
    std::int64_t upgradesBought = 0;
    std::int64_t taps = 0;
    std::int64_t roadsTaken = 0;  // shops entered by the road while the pilot played
  };
  const Counters& counters() const { return counters_; }
  Task task() const { return job_.task; }

  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Job {
    Task task = Task::None;
    Ref<Component> station;  // the pad, pile, counter, source, sink, table or box
    Ref<Collider> volume;    // where to stand
    ItemType type = ItemType::Nothing;
    std::int32_t amount = 0;      // fetch: goods wanted
    std::int32_t startValue = 0;  // buy: node level; fetch/stock: goods carried at the start
    double started = 0.0;
    double deadline = 0.0;
    double arrivedAt = 0.0;       // when the player last came to stand in the volume
    double quietSince = -1.0;     // since when nothing has happened at the station
    std::int32_t lastCount = -1;  // goods carried at the last look
    bool mustExitFirst = false;   // standing in the volume already: leave, then come back
    bool inside = false;
    // Upgrade: the button to press, and how far the panel sequence has come.
    Ref<Button> button;
    Ref<StageNode> node;
    bool speedStep = false;
    bool offlineStep = false;  // the away-earnings row (node none)
    std::int64_t price = 0;    // of the step to press
    int phase = 0;
    int bought = 0;
  };

  // Deciding.
  Job Decide();
  bool TryBuy(Job& job);
  bool TryUpgrade(Job& job);
  // The next panel step worth buying now; fills job.button / node / speedStep / startValue.
  bool ChooseUpgrade(Job& job);
  bool TryCollectForPad(Job& job);
  bool TrySell(Job& job, bool waiting);
  bool TryStock(Job& job);
  bool TryFetch(Job& job);
  bool TryCollect(Job& job, std::int32_t worth);
  bool TryClearTrash(Job& job);
  bool TryDumpTrash(Job& job);
  bool TryDumpUnwanted(Job& job);
  // The nearest reachable trash box `accepts` takes, with its volume; nulls when none.
  template <typename Accepts>
  std::pair<TrashBox*, Collider*> NearestTrashBox(Accepts&& accepts) const;
  bool TryWait(Job& job);
  bool TryClaim(Job& job);
  bool TryRoad(Job& job);
  // The road on that the pilot would take now (shown, leading on, nothing left to buy here).
  ShopRoad* RoadOn() const;
  // Another shop has started: forget this one's stations and the task under way.
  void ShopChanged();
  // Something more urgent than selling (or, when waiting, anything useful at all).
  bool BetterThanWaiting(bool waiting);

  // Doing.
  void Begin(const Job& job);
  void RunJob();
  void Finish(bool succeeded);
  // Walks into the job's volume; true once inside (and standing still).
  bool Reach();
  bool StepAtStation();
  bool StepUpgrade();
  bool StepClaim();
  // True once the last tap has been fed and the game has had a frame to act on it.
  bool TapSettled() const;

  // Money the player could pay now and the cheapest pad in sight.
  std::int32_t Money() const;
  std::int64_t CheapestPadPrice() const;
  glm::vec3 PlayerPosition() const;
  bool PlayerInside(const Collider& volume) const;
  double Now() const;
  CarryItemCtrl* Carrier() const;
  std::int32_t Room() const;

  ShopView view_;
  PilotInput input_;
  PilotRoute route_;
  Random random_{0};
  Job job_;
  Counters counters_;
  double nextRefresh_ = 0.0;
  double nextDecision_ = 0.0;
  double nextLookUp_ = 0.0;
  double lastPlayerStep_ = -1.0e9;
  std::size_t boughtSeen_ = 0;
  // Paid for panel steps since the last station was bought: together they may take only a
  // share of the next pad's price, so that saving up for it is never put off for long.
  std::int64_t upgradeSpent_ = 0;
  // Volumes that could not be reached lately, left alone until the time given.
  std::vector<std::pair<Ref<Collider>, double>> unreachable_;
  bool Unreachable(const Collider* volume) const;
  // Panel buttons whose press changed nothing, left alone until the time given.
  std::vector<std::pair<Ref<Button>, double>> deadButtons_;
  bool Dead(const Button* button) const;
  std::uint64_t releaseFrame_ = 0;  // the frame in which the last tap's release was fed
  double unwantedSince_ = -1.0;     // since when the goods carried have had nowhere to go
  Ref<Component> manager_;          // the game manager of the shop being played
  bool hadManager_ = false;
  std::int32_t roadTarget_ = 0;  // the shop the last road task set out for
};

}  // namespace sweetshop

namespace sweetshop {

// Adds an object "Autopilot" with an Autopilot seeded with `seed` to the scene (after the
// level has been loaded) and returns the pilot.
Autopilot* AttachAutopilot(Scene& scene, std::uint64_t seed);

}  // namespace sweetshop
