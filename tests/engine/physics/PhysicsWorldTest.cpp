// Trigger reports of the physics step: the enter/stay/exit sequence, who hears it, what ends a
// pair silently, narrow-phase overlap, callbacks that change the world while it reports, and
// the one-stay-per-step rhythm at any frame rate.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

using Journal = std::vector<std::string>;
// A frame of exactly this length should advance the physics by one step, so the tests can count
// steps by counting frames and predict the step number in each journal entry.
constexpr float kStep = Clock::kFixedDeltaTime;

// Writes "<label>.<Event>(<other object>)@<step>" for every trigger call it hears.
class TriggerLog : public Component {
 public:
  // Both constructors leave a usable component: without a journal it writes nothing but still
  // counts stays and calls react.
  TriggerLog() = default;
  TriggerLog(Journal& j, std::string l) : journal(&j), label(std::move(l)) {}

  // Not owned. The pointed-to journal has to live as long as this component can still receive
  // calls.
  Journal* journal = nullptr;
  std::string label;
  // Optional hook for a test, run after the journal entry is written. It may change the world,
  // including destroying the object that owns `other`.
  std::function<void(const char* event, Collider& other)> react;
  // Counts Stay calls even after the journal has been taken, so long runs can be checked without
  // going through their entries.
  int stays = 0;

  void OnTriggerEnter(Collider& other) override { Hear("Enter", other); }
  void OnTriggerStay(Collider& other) override {
    ++stays;
    Hear("Stay", other);
  }
  void OnTriggerExit(Collider& other) override { Hear("Exit", other); }

 private:
  void Hear(const char* event, Collider& other) {
    // Looked up on each call, so the entry carries the count at the moment of the report. Reports
    // of the very first step are labelled @0, which means the counter still holds the number of
    // steps finished before the current one.
    const PhysicsWorld* world = scene().FindSystem<PhysicsWorld>();
    if (journal)
      journal->push_back(fmt::format("{}.{}({})@{}", label, event, other.gameObject().name(),
                                     world ? world->stepCount() : 0));
    // Has to stay last: react may destroy the object behind `other`, and the journal line above
    // still needs its name. Writing first also means that the call which triggers a destroy or a
    // disable is itself recorded.
    if (react) react(event, other);
  }
};

// Gives the TriggerLog that Make put on the object, for setting react or reading stays. The
// callers use the result unchecked, so it suits only objects built with a log.
TriggerLog* Log(GameObject* o) {
  return o->GetComponent<TriggerLog>();
}
// With several colliders on one object this reaches just one of them, so the tests use it on
// objects that have a single collider.
Collider* Col(GameObject* o) {
  return o->GetComponent<Collider>();
}

// gtest case names from the table's names.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // Accepts a name held as const char* or as std::string. gtest wants parameter names that are
  // unique and free of spaces, so "sphere off a corner" becomes "sphere_off_a_corner". Two names
  // that differ only in punctuation would collide here.
  std::string name = param.param.name;
  // The cast matters because isalnum is undefined for negative char values.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Shared ground for the suites below: a scene, one journal that all logs write to, and helpers to
// build objects, advance steps and collect what was heard. Since the journal is shared, its order
// is the delivery order across all objects.
class PhysicsWorld_Triggers : public ::testing::Test {
 protected:
  // Built inactive, so the collider registers with its final shape.
  GameObject* Make(const std::string& name, ColliderShape shape, const glm::vec3& position,
                   bool trigger, const glm::vec3& size = glm::vec3(1.0f), float radius = 0.5f,
                   float height = 2.0f) {
    // The false argument creates the object inactive. SetActive(true) comes after the last field
    // is set and the log is attached, so no step can see a half-configured collider or miss its
    // listener.
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetLocalPosition(position);
    auto* c = object->AddComponent<Collider>();
    c->shape = shape;
    c->size = size;
    c->radius = radius;
    c->height = height;
    c->isTrigger = trigger;
    object->AddComponent<TriggerLog>(journal, name);
    object->SetActive(true);
    return object;
  }
  // One frame of kStep per requested step, so after Step(2) on a fresh scene the next reports
  // carry @2.
  void Step(int steps = 1) { test::TickFrames(scene, steps, kStep); }
  // Hands over the entries so far and leaves the journal empty, so each check sees only what
  // happened since the last one. The swap keeps the journal object itself in place, and the
  // pointers held by the logs stay valid.
  Journal Take() {
    Journal out;
    out.swap(journal);
    return out;
  }

  // Members are destroyed in reverse order of declaration, so swapping these two would leave the
  // logs with a dangling pointer while the scene is torn down.
  Journal journal;  // outlives the scene
  Scene scene;
};

TEST_F(PhysicsWorld_Triggers,
       EnterAndStayOnTheFirstStepStayWhileOverlappingExitOnTheFirstStepApart) {
  // The pad reaches x = 1 and the sphere has radius 0.5, so they meet at x = 1.5. The row at 1.2
  // overlaps by 0.3 and the rows at 5 and 6 are well clear.
  Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 0.5f, 2});
  GameObject* player = Make("Player", ColliderShape::Sphere, {5, 0, 0}, false);
  struct Row {
    glm::vec3 playerAt;
    Journal heard;  // by both sides, in delivery order
  };
  // Row i is played as step i, which is why the step numbers in the entries equal the row index.
  // The empty row after the Exit shows that an Exit is delivered once, and the last row that the
  // same pair can form again.
  const std::vector<Row> table = {
      {{5, 0, 0}, {}},
      {{0.5f, 0, 0},
       {"Pad.Enter(Player)@1", "Player.Enter(Pad)@1", "Pad.Stay(Player)@1", "Player.Stay(Pad)@1"}},
      {{0, 0, 0.5f}, {"Pad.Stay(Player)@2", "Player.Stay(Pad)@2"}},
      {{0, 0, 0}, {"Pad.Stay(Player)@3", "Player.Stay(Pad)@3"}},
      {{5, 0, 0}, {"Pad.Exit(Player)@4", "Player.Exit(Pad)@4"}},
      {{6, 0, 0}, {}},
      {{1.2f, 0, 0},
       {"Pad.Enter(Player)@6", "Player.Enter(Pad)@6", "Pad.Stay(Player)@6", "Player.Stay(Pad)@6"}},
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Moved before the step, so the same step must already report the new position.
    player->transform().SetPosition(table[i].playerAt);
    Step();
    EXPECT_EQ(Take(), table[i].heard) << "step " << i;
  }
}

TEST_F(PhysicsWorld_Triggers, BothSidesHearTheOtherColliderAndCanReadItsTag) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true);
  GameObject* player = Make("Player", ColliderShape::Capsule, {0, 0.5f, 0}, false);
  player->SetTag("Player");
  pad->SetTag("Station");
  // Keeps the collider's address besides the tag, to prove that each side is handed the other's
  // collider and not its own.
  std::vector<std::pair<std::string, const Collider*>> heard;
  Log(pad)->react = [&](const char*, Collider& other) {
    heard.emplace_back("pad:" + other.gameObject().tag(), &other);
  };
  Log(player)->react = [&](const char*, Collider& other) {
    heard.emplace_back("player:" + other.gameObject().tag(), &other);
  };
  Step();
  ASSERT_EQ(heard.size(), 4u);  // enter and stay, each side
  // The first two calls are the Enters, one for each side. The Stays at indices 2 and 3 are
  // covered by the count alone.
  EXPECT_EQ(heard[0],
            std::make_pair(std::string("pad:Player"), static_cast<const Collider*>(Col(player))));
  EXPECT_EQ(heard[1],
            std::make_pair(std::string("player:Station"), static_cast<const Collider*>(Col(pad))));
}

TEST_F(PhysicsWorld_Triggers, TwoTriggersReportToEachOtherButTwoSolidCollidersDoNot) {
  // A spans x -0.5 to 0.5 and B spans 0 to 1, so they share half a unit. The walls overlap each
  // other by the same amount but stand far from both triggers, so an entry naming a wall could
  // only come from the solid pair.
  GameObject* a = Make("A", ColliderShape::Box, {0, 0, 0}, true);
  Make("B", ColliderShape::Box, {0.5f, 0, 0}, true);
  Make("WallX", ColliderShape::Box, {10, 0, 0}, false);
  Make("WallY", ColliderShape::Box, {10.5f, 0, 0}, false);
  Step();
  EXPECT_EQ(Take(), (Journal{"A.Enter(B)@0", "B.Enter(A)@0", "A.Stay(B)@0", "B.Stay(A)@0"}));
  (void)a;
}

TEST_F(PhysicsWorld_Triggers, CollidersOfOneObjectNeverReportEachOther) {
  GameObject* station = Make("Station", ColliderShape::Box, {0, 0, 0}, false);
  // The 3-unit trigger volume encloses the station's own unit box, so the two overlap on each
  // step. They are the only colliders in the scene, and any entry would have to come from this
  // forbidden pair.
  auto* volume = station->AddComponent<Collider>();
  volume->isTrigger = true;
  volume->size = glm::vec3(3.0f);
  Step(3);
  EXPECT_TRUE(Take().empty());
}

// Shapes whose bounding boxes overlap are not yet touching; only the narrow phase decides.
struct NarrowCase {
  const char* name;
  ColliderShape shape;
  glm::vec3 position;
  glm::vec3 eulerDegrees;
  bool overlaps;
};

class PhysicsWorld_NarrowPhase : public PhysicsWorld_Triggers,
                                 public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(PhysicsWorld_NarrowPhase, OnlyShapesThatTouchEnter) {
  const NarrowCase& c = GetParam();
  Make("Box", ColliderShape::Box, {0, 0, 0}, true);  // unit cube
  GameObject* other = Make("Other", c.shape, c.position, false, glm::vec3(1.0f), 0.5f, 2.0f);
  // Turned after activation, so the rotation has to reach the collider through its transform
  // before the first step measures it.
  other->transform().SetLocalEulerAngles(c.eulerDegrees);
  // The second step gives a wrong late Enter a chance to show up in the cases that must stay
  // silent.
  Step(2);
  const Journal heard = Take();
  // Emptiness is tested first because front() on an empty journal is undefined.
  const bool entered = !heard.empty() && heard.front() == "Box.Enter(Other)@0";
  EXPECT_EQ(entered, c.overlaps) << c.name;
  if (!c.overlaps) {
    EXPECT_TRUE(heard.empty()) << c.name;
  }
}

// The distances decide each case. The sphere at 0.85 is 0.35 past the corner on three axes, about
// 0.61 away and beyond its radius of 0.5; at 0.8 past an edge it is 0.3 on two axes, about 0.42,
// and touches. The turned box reaches 0.71 along x, so at 1.1 it extends to 0.39, inside the face
// at 0.5. At (1.15, 1.15) the centres are 1.63 apart on the diagonal, where the two boxes reach
// only 0.71 + 0.5 = 1.21.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsWorld_NarrowPhase,
    ::testing::Values(
        NarrowCase{
            "sphere off a corner", ColliderShape::Sphere, {0.85f, 0.85f, 0.85f}, {0, 0, 0}, false},
        NarrowCase{
            "sphere past an edge", ColliderShape::Sphere, {0.8f, 0.8f, 0.0f}, {0, 0, 0}, true},
        NarrowCase{"sphere on a face", ColliderShape::Sphere, {0.95f, 0.0f, 0.0f}, {0, 0, 0}, true},
        NarrowCase{
            "capsule off a corner", ColliderShape::Capsule, {0.9f, 1.4f, 0.9f}, {0, 0, 0}, false},
        NarrowCase{
            "capsule beside a face", ColliderShape::Capsule, {0.95f, 0.0f, 0.0f}, {0, 0, 0}, true},
        NarrowCase{
            "turned box off an edge", ColliderShape::Box, {1.15f, 0.0f, 1.15f}, {0, 45, 0}, false},
        NarrowCase{
            "turned box into a face", ColliderShape::Box, {1.1f, 0.0f, 0.0f}, {0, 45, 0}, true}),
    CaseName<NarrowCase>);

// Carried goods are triggers several levels below what moves them (player, stack, slot): a
// move of the top object alone must carry the collider along.
TEST_F(PhysicsWorld_Triggers, ATriggerFollowsItsGrandparentAndAReparenting) {
  Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 0.5f, 2});
  GameObject* carrier = scene.CreateObject("Carrier");
  carrier->transform().SetLocalPosition({6, 0, 0});
  GameObject* hand = scene.CreateObject("Hand", &carrier->transform());
  // Active at the origin, inside the pad, until the next line parents it. No step runs in between,
  // so this brief overlap is never reported.
  GameObject* good = Make("Good", ColliderShape::Box, {0, 0, 0}, true, {0.4f, 0.4f, 0.4f});
  // With false the local position is kept rather than the world position: local (0, 0, 0) under a
  // carrier at x = 6 puts the good at x = 6, clear of the pad.
  good->transform().SetParent(&hand->transform(), false);
  Step();
  EXPECT_TRUE(Take().empty());
  // Only the top object is touched. The good, two levels down, lands at x = 0.5, and the pad must
  // notice although no call was made on the good or its collider.
  carrier->transform().SetLocalPosition({0.5f, 0, 0});
  Step();
  EXPECT_EQ(Take(), (Journal{"Pad.Enter(Good)@1", "Good.Enter(Pad)@1", "Pad.Stay(Good)@1",
                             "Good.Stay(Pad)@1"}));
  GameObject* away = scene.CreateObject("Away");
  away->transform().SetLocalPosition({0, 0, 9});
  // This time the ancestor changes and not a position: the good ends up at z = 9 while the pad
  // ends at z = 1. Here the pair ends by moving apart, so it gets its Exit.
  hand->transform().SetParent(&away->transform(), false);  // the good's own values unchanged
  Step();
  EXPECT_EQ(Take(), (Journal{"Pad.Exit(Good)@2", "Good.Exit(Pad)@2"}));
}

// Every way a pair can end without an Exit, and the Enter when it forms again.
struct EndCase {
  const char* name;
  std::function<void(GameObject* pad, GameObject* player)> end;
  std::function<void(GameObject* pad, GameObject* player)> restore;
};

class PhysicsWorld_SilentEnd : public PhysicsWorld_Triggers,
                               public ::testing::WithParamInterface<EndCase> {};

TEST_P(PhysicsWorld_SilentEnd, EndsThePairWithoutExitAndAFreshOverlapEntersAgain) {
  const EndCase& c = GetParam();
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  GameObject* player = Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  // Steps 0 and 1 form the pair and let it settle; their entries are dropped. The three steps
  // after `end` are 2 to 4, so the restored pair must enter at step 5.
  Step(2);
  Take();
  c.end(pad, player);
  Step(3);
  EXPECT_TRUE(Take().empty()) << c.name << ": no Exit and no Stay once the pair has ended";
  c.restore(pad, player);
  Step();
  // Compared in exact order: the pad is still heard before the player, even in the cases where it
  // was the pad that left the world and came back.
  EXPECT_EQ(Take(), (Journal{"Pad.Enter(Player)@5", "Player.Enter(Pad)@5", "Pad.Stay(Player)@5",
                             "Player.Stay(Pad)@5"}))
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsWorld_SilentEnd,
    ::testing::Values(EndCase{"the trigger collider disabled",
                              [](GameObject* pad, GameObject*) { Col(pad)->SetEnabled(false); },
                              [](GameObject* pad, GameObject*) { Col(pad)->SetEnabled(true); }},
                      EndCase{
                          "the other collider disabled",
                          [](GameObject*, GameObject* player) { Col(player)->SetEnabled(false); },
                          [](GameObject*, GameObject* player) { Col(player)->SetEnabled(true); }},
                      EndCase{"the other object deactivated",
                              [](GameObject*, GameObject* player) { player->SetActive(false); },
                              [](GameObject*, GameObject* player) { player->SetActive(true); }},
                      EndCase{"the trigger's parent deactivated",
                              [](GameObject* pad, GameObject*) {
                                // The holder stays at its default place, so hanging the pad under
                                // it does not move the pad. The pad's own active flag is not
                                // touched; only its parent goes inactive.
                                GameObject* holder = pad->scene().CreateObject("Holder");
                                pad->transform().SetParent(&holder->transform());
                                holder->SetActive(false);
                              },
                              [](GameObject* pad, GameObject*) {
                                // Finds the holder again through the pad, since the two lambdas
                                // share no state.
                                pad->transform().parent()->gameObject().SetActive(true);
                              }}),
    CaseName<EndCase>);

// A trigger switched off mid-overlap ends the pair without an Exit, whatever the other collider
// does meanwhile; switched on again it reports from scratch: Enter when they overlap then,
// nothing when they do not, and the fresh pair ends with an Exit as usual.
struct SwitchCase {
  const char* name;
  std::vector<glm::vec3> playerWhileOff;  // one position per step with the trigger off
  glm::vec3 playerWhenOn;
  bool entersAgain;
};

class PhysicsWorld_SwitchedOff : public PhysicsWorld_Triggers,
                                 public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PhysicsWorld_SwitchedOff, NoExitWhileOffAndANewEnterWhenOnAgainIfTheyOverlap) {
  const SwitchCase& c = GetParam();
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  GameObject* player = Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  Step(2);
  // Step 0 gives two Enters and two Stays, step 1 two more Stays: 2 + 2 + 2 = 6.
  ASSERT_EQ(Take().size(), 6u) << "enter, stay, stay on both sides";
  Col(pad)->SetEnabled(false);
  // With an empty list no step runs while the trigger is off. The pair must still be forgotten, so
  // switching off has to end it by itself and not wait for a step to notice.
  for (const glm::vec3& at : c.playerWhileOff) {
    player->transform().SetPosition(at);
    Step();
  }
  EXPECT_TRUE(Take().empty()) << c.name << ": nothing while the trigger is off";
  // Placed before the trigger comes back on, so the first step with it on sees the final position.
  player->transform().SetPosition(c.playerWhenOn);
  Col(pad)->SetEnabled(true);
  Step();
  // Two steps ran at the start and one for each position in the list. With three positions the new
  // Enter is due at step 5 and its Exit at step 6.
  const std::string on = std::to_string(2 + c.playerWhileOff.size());
  const Journal enters = {"Pad.Enter(Player)@" + on, "Player.Enter(Pad)@" + on,
                          "Pad.Stay(Player)@" + on, "Player.Stay(Pad)@" + on};
  EXPECT_EQ(Take(), c.entersAgain ? enters : Journal{}) << c.name;
  // In the cases that never entered again this move must give nothing: an Exit without a preceding
  // Enter would mean the old pair had survived.
  player->transform().SetPosition({9, 0, 0});
  Step();
  const std::string off = std::to_string(3 + c.playerWhileOff.size());
  const Journal exits = {"Pad.Exit(Player)@" + off, "Player.Exit(Pad)@" + off};
  EXPECT_EQ(Take(), c.entersAgain ? exits : Journal{}) << c.name << ": the new pair ends normally";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsWorld_SwitchedOff,
    ::testing::Values(
        SwitchCase{"off for three steps with the other still inside",
                   {{0, 0, 0}, {0.2f, 0, 0}, {0, 0, 0}},
                   {0, 0, 0},
                   true},
        SwitchCase{"off and on again between two steps", {}, {0, 0, 0}, true},
        SwitchCase{"the other left while it was off", {{5, 0, 0}, {5, 0, 0}}, {5, 0, 0}, false},
        SwitchCase{"the other left and came back while it was off",
                   {{5, 0, 0}, {0, 0, 0}},
                   {0, 0, 0},
                   true}),
    CaseName<SwitchCase>);

// Two pads and three colliders: every trigger-collider pair keeps its own Enter, Stay and Exit
// (a collider in both pads has two pairs; leaving one keeps the other), both sides hear each
// call with the other collider, and a step delivers its Exits before its Enters and Stays.
TEST_F(PhysicsWorld_Triggers, TwoTriggersAndThreeCollidersReportPerPair) {
  Make("A", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});  // x in [-1, 1]
  Make("B", ColliderShape::Box, {3, 0, 0}, true, {2, 1, 2});  // x in [2, 4]
  // The three walkers start far out along z and are solid, so overlaps among themselves are not
  // reported, even when two of them stand in the same pad.
  GameObject* p = Make("P", ColliderShape::Sphere, {0, 0, 10}, false);
  GameObject* q = Make("Q", ColliderShape::Sphere, {0, 0, 12}, false);
  GameObject* r = Make("R", ColliderShape::Box, {0, 0, 14}, false, {1.6f, 0.5f, 0.5f});
  const glm::vec3 away(0, 0, 20);
  const glm::vec3 inA(0, 0, 0);
  const glm::vec3 inB(3, 0, 0);
  const glm::vec3 inBoth(1.5f, 0, 0);  // R spans x 0.7 .. 2.3
  struct Row {
    glm::vec3 p, q, r;
    Journal heard;  // in any order
  };
  // In the third row P goes from A straight into B in a single step, giving an Exit and an Enter
  // at once. In the fourth R shifts back to span -0.8 to 0.8, leaving B while its pair with A goes
  // on.
  const std::vector<Row> table = {
      {inA, away, away, {"A.Enter(P)", "P.Enter(A)", "A.Stay(P)", "P.Stay(A)"}},
      {inA,
       inB,
       inBoth,
       {"A.Stay(P)", "P.Stay(A)",                              //
        "B.Enter(Q)", "Q.Enter(B)", "B.Stay(Q)", "Q.Stay(B)",  //
        "A.Enter(R)", "R.Enter(A)", "A.Stay(R)", "R.Stay(A)",  //
        "B.Enter(R)", "R.Enter(B)", "B.Stay(R)", "R.Stay(B)"}},
      {inB + glm::vec3(0, 0, 0.3f),
       inB,
       inBoth,
       {"A.Exit(P)", "P.Exit(A)",                              //
        "B.Enter(P)", "P.Enter(B)", "B.Stay(P)", "P.Stay(B)",  //
        "B.Stay(Q)", "Q.Stay(B)",                              //
        "A.Stay(R)", "R.Stay(A)",                              //
        "B.Stay(R)", "R.Stay(B)"}},
      {inB + glm::vec3(0, 0, 0.3f),
       away,
       inA,
       {"B.Stay(P)", "P.Stay(B)",  //
        "B.Exit(Q)", "Q.Exit(B)",  //
        "A.Stay(R)", "R.Stay(A)",  //
        "B.Exit(R)", "R.Exit(B)"}},
      {away,
       away + glm::vec3(0, 0, 2),
       away + glm::vec3(0, 0, 4),
       {"B.Exit(P)", "P.Exit(B)", "A.Exit(R)", "R.Exit(A)"}},
      {away, away + glm::vec3(0, 0, 2), away + glm::vec3(0, 0, 4), {}},
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    p->transform().SetPosition(table[i].p);
    q->transform().SetPosition(table[i].q);
    r->transform().SetPosition(table[i].r);
    Step();
    // Row i runs as step i, so each entry must end with this suffix. It is stripped below, which
    // lets the table leave out step numbers.
    const std::string at = "@" + std::to_string(i);
    Journal heard = Take();
    bool enteredOrStayed = false;
    for (std::string& entry : heard) {
      const bool exit = entry.find(".Exit(") != std::string::npos;
      // Once an Enter or Stay has been seen, no later entry of the same step may be an Exit. This
      // has to be checked before sorting destroys the delivery order.
      EXPECT_FALSE(exit && enteredOrStayed)
          << "step " << i << ": " << entry << " after an Enter or Stay";
      enteredOrStayed = enteredOrStayed || !exit;
      ASSERT_TRUE(entry.ends_with(at)) << entry;
      entry.resize(entry.size() - at.size());
    }
    Journal expected = table[i].heard;
    // Sorting both sides removes the order between pairs but keeps duplicates, so a call delivered
    // twice still fails the comparison.
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected) << "step " << i;
  }
}

// What a callback may destroy, all of it deleted only at the frame's end: the pair ends at once.
struct DestroyCase {
  const char* name;
  std::function<void(Scene& scene, GameObject* player)> destroy;
};

class PhysicsWorld_DestroyedMidFrame : public PhysicsWorld_Triggers,
                                       public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(PhysicsWorld_DestroyedMidFrame, EndsItsPairsSilentlyEvenWithStepsLeftInTheFrame) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  GameObject* player = Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  Step();
  Take();
  // Destroyed from the second step's report of a five-step frame.
  Log(pad)->react = [&, ref = Ref<GameObject>(player)](const char* event, Collider&) {
    if (std::string(event) == "Stay" && ref) GetParam().destroy(scene, ref.Get());
  };
  // One long frame that runs steps 1 to 5. The destroy happens in the pad's Stay at step 1, before
  // the player's own Stay of that step, which is why a single entry is expected.
  scene.Tick(0.1f);
  EXPECT_EQ(Take(), (Journal{"Pad.Stay(Player)@1"})) << "nothing after the destroy, no Exit";
  // Cleared before the next collider arrives: when only the collider was destroyed, the player
  // still lives and its Ref still holds, so the next Stay would run the destroy again on an object
  // without a collider.
  Log(pad)->react = nullptr;
  GameObject* next = Make("Next", ColliderShape::Sphere, {0, 0, 0}, false);
  Step();
  EXPECT_EQ(Take().front(), "Pad.Enter(Next)@6");
  (void)next;
}

INSTANTIATE_TEST_SUITE_P(
    What, PhysicsWorld_DestroyedMidFrame,
    ::testing::Values(DestroyCase{"the other object",
                                  [](Scene& scene, GameObject* player) { scene.Destroy(player); }},
                      DestroyCase{
                          "only its collider",
                          [](Scene& scene, GameObject* player) { scene.Destroy(Col(player)); }},
                      DestroyCase{"its parent",
                                  [](Scene& scene, GameObject* player) {
                                    // Created and made the parent inside the callback, so the
                                    // player is destroyed only through its ancestor and never
                                    // named in the call.
                                    GameObject* holder = scene.CreateObject("Holder");
                                    player->transform().SetParent(&holder->transform());
                                    scene.Destroy(holder);
                                  }}),
    CaseName<DestroyCase>);

TEST_F(PhysicsWorld_Triggers, ACallbackMayDestroyTheOtherObjectAtOnce) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  GameObject* player = Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  Make("Bystander", ColliderShape::Sphere, {0.5f, 0, 0}, false);
  // After the immediate destroy the Ref gives null, so the address comparison is false for the
  // bystander's Enter and the destroy happens once.
  Log(pad)->react = [&, ref = Ref<GameObject>(player)](const char* event, Collider& other) {
    if (std::string(event) == "Enter" && &other.gameObject() == ref.Get())
      scene.DestroyImmediate(ref.Get());
  };
  Step(2);
  const Journal heard = Take();
  // The player's own Enter and both Stays of its pair were still due in this step and must be
  // dropped. The bystander's pair, reported after the destroy, loses nothing.
  EXPECT_EQ(heard,
            (Journal{"Pad.Enter(Player)@0", "Pad.Enter(Bystander)@0", "Bystander.Enter(Pad)@0",
                     "Pad.Stay(Bystander)@0", "Bystander.Stay(Pad)@0", "Pad.Stay(Bystander)@1",
                     "Bystander.Stay(Pad)@1"}))
      << "the destroyed side hears nothing more; the other pair goes on";
}

TEST_F(PhysicsWorld_Triggers, ACallbackDisablingTheTriggerStopsTheRestOfItsReportsThisStep) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  // Switched off during the pad's Enter, so the player's Enter and both Stays of step 0 are
  // cancelled; step 1 is silent because the trigger remains off.
  Log(pad)->react = [&](const char* event, Collider&) {
    if (std::string(event) == "Enter") Col(pad)->SetEnabled(false);
  };
  Step(2);
  EXPECT_EQ(Take(), (Journal{"Pad.Enter(Player)@0"}));
}

TEST_F(PhysicsWorld_Triggers, CollidersMadeInACallbackJoinTheWorldAtOnce) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  int made = 0;
  Log(pad)->react = [&](const char* event, Collider&) {
    // The counter limits the spawning to the first Enter; without it the later Enter of "Late"
    // would create another 64 objects. The spheres stand at x = 5, 7, 9 and so on, 2 units apart
    // with radius 0.5, so they touch neither each other nor the pad.
    if (std::string(event) == "Enter" && made++ == 0)
      for (int i = 0; i < 64; ++i)
        Make("Spawn" + std::to_string(i), ColliderShape::Sphere,
             {5.0f + 2.0f * static_cast<float>(i), 0, 0}, true);
  };
  Step();
  // A collider added after the burst must still be found by the pad, which shows the pad's own
  // registration survived the additions made during its report.
  Make("Late", ColliderShape::Sphere, {0.2f, 0, 0}, false);
  Step();
  const Journal heard = Take();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Pad.Enter(Late)@1"), heard.end());
  // Pad, player, 64 spawned spheres and the late one: 67.
  EXPECT_EQ(scene.FindSystem<PhysicsWorld>()->colliderCount(), 67u);
}

TEST_F(PhysicsWorld_Triggers, OnlyEnabledComponentsOnTheObjectHear) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  // A second listener on the same object as the pad's enabled log. Should it be called, entries
  // starting with "Quiet." would appear and break the exact comparison.
  auto* quiet = pad->AddComponent<TriggerLog>(journal, "Quiet");
  quiet->SetEnabled(false);
  Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  Step();
  EXPECT_EQ(Take(), (Journal{"Pad.Enter(Player)@0", "Player.Enter(Pad)@0", "Pad.Stay(Player)@0",
                             "Player.Stay(Pad)@0"}));
}

TEST_F(PhysicsWorld_Triggers, ATriggerFlagSetByGameCodeTakesEffectAtTheNextStep) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, false, {2, 1, 2});
  Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  Step();
  EXPECT_TRUE(Take().empty()) << "two solid static colliders never report";
  // A plain field write with no call to tell the world about it, so the flag has to be read again
  // by the next step. The two already overlap, and that step must report an Enter although neither
  // has moved.
  Col(pad)->isTrigger = true;
  Step();
  EXPECT_EQ(Take().front(), "Pad.Enter(Player)@1");
}

// A frame length to play the same scene at. Short frames leave some frames without a physics step,
// long ones pack several steps into one.
struct RateCase {
  const char* name;
  float frameSeconds;
};

class PhysicsWorld_StayRhythm : public PhysicsWorld_Triggers,
                                public ::testing::WithParamInterface<RateCase> {};

TEST_P(PhysicsWorld_StayRhythm, OneStayPerPhysicsStepWhateverTheFrameRate) {
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  Make("Player", ColliderShape::Sphere, {0, 0, 0}, false);
  std::vector<double> stayTimes;
  Log(pad)->react = [&](const char* event, Collider&) {
    // Records the fixed clock rather than the frame's time, because several steps of one frame
    // share the latter.
    if (std::string(event) == "Stay") stayTimes.push_back(scene.clock().fixedTime);
  };
  const PhysicsWorld& world = *scene.FindSystem<PhysicsWorld>();
  for (int frame = 0; frame < 30; ++frame) {
    const std::uint64_t before = world.stepCount();
    const std::size_t staysBefore = stayTimes.size();
    scene.Tick(GetParam().frameSeconds);
    // Compared frame by frame, so a missing Stay in one frame cannot be balanced by an extra one
    // in another. It holds from the first step, since Enter and Stay arrive together there.
    EXPECT_EQ(stayTimes.size() - staysBefore, world.stepCount() - before) << "frame " << frame;
  }
  // Guards against a world that never steps, which would pass the check above with zero equal to
  // zero. Thirty frames of 0.1 s at five steps each give 150 Stays; the tolerance of one covers
  // time left over between steps.
  EXPECT_NEAR(static_cast<double>(stayTimes.size()), 30.0 * GetParam().frameSeconds / kStep, 1.0);
  // Strictly rising times rule out two Stays on one step, and show that the fixed clock advances
  // between the steps of a single frame.
  for (std::size_t i = 1; i < stayTimes.size(); ++i) EXPECT_GT(stayTimes[i], stayTimes[i - 1]);
}

INSTANTIATE_TEST_SUITE_P(Rates, PhysicsWorld_StayRhythm,
                         ::testing::Values(RateCase{"at60fps", 1.0f / 60.0f},
                                           RateCase{"at30fps", 1.0f / 30.0f},
                                           RateCase{"at144fps", 1.0f / 144.0f},
                                           RateCase{"fiveStepsAFrame", 0.1f}),
                         CaseName<RateCase>);

// A player walking through a pad: one Enter, then a Stay on every physics step of the overlap
// (none on frames without a step, never two on one), then one Exit, on both sides, at any
// frame rate. The overlap starts and ends where the shapes meet, a frame's walk at most late.
class PhysicsWorld_WalkThrough : public PhysicsWorld_Triggers,
                                 public ::testing::WithParamInterface<RateCase> {};

TEST_P(PhysicsWorld_WalkThrough, EntersStaysEveryStepAndExitsWhereTheShapesMeet) {
  constexpr float kSpeed = 4.0f;  // units/s along +X
  const float frame = GetParam().frameSeconds;
  Make("Floor", ColliderShape::Box, {0, -0.5f, 0}, false, {20, 1, 20});
  // The pad spans y 0.05 to 1.05, just above the floor's top at 0. Overlapping the floor would add
  // a second pair, and the listeners below record events without looking at who the other collider
  // is.
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0.55f, 0}, true, {2, 1, 2});  // |x| <= 1
  // Feet at the pivot, a 0.5 x 2 capsule standing on them: touching the pad at |x| = 1.5.
  GameObject* player = scene.CreateObject("Player", nullptr, false);
  // Starts 1.5 units short of first contact. The object is assembled by hand because the collider
  // needs a raised centre and the mover has to be in place before activation.
  player->transform().SetPosition({-3, 0, 0});
  auto* body = player->AddComponent<Collider>();
  body->shape = ColliderShape::Capsule;
  body->center = {0, 1, 0};
  player->AddComponent<TriggerLog>(journal, "Player");
  auto* mover = player->AddComponent<CharacterMover>();
  mover->center = {0, 1, 0};
  player->SetActive(true);

  struct Heard {
    std::string event;
    std::uint64_t step;
    float x;  // the player's, when heard
  };
  std::vector<Heard> padHeard;
  std::vector<Heard> playerHeard;
  const PhysicsWorld& world = *scene.FindSystem<PhysicsWorld>();
  // Builds a hook that appends to the given vector. It keeps references to that vector and to the
  // world, so both must outlive the last tick.
  auto listen = [&](std::vector<Heard>& into) {
    return [&into, &world, player](const char* event, Collider&) {
      into.push_back({event, world.stepCount(), player->transform().position().x});
    };
  };
  Log(pad)->react = listen(padHeard);
  Log(player)->react = listen(playerHeard);
  while (player->transform().position().x < 3.0f) {
    // The velocity is scaled by the frame length, giving the same walking speed at each rate. The
    // downward part presses the player onto the floor.
    mover->Move(glm::vec3(kSpeed, -1.0f, 0) * frame);
    scene.Tick(frame);
    // Ends a walk that makes no progress, which would otherwise loop forever. The 6 units at 4
    // units/s take 1.5 s, far below this limit.
    ASSERT_LT(world.stepCount(), 1000u) << "the player got stuck";
  }

  // At least one Enter, one Stay and one Exit. It must abort on failure, because front() and
  // back() below need entries.
  ASSERT_GE(padHeard.size(), 3u);
  const std::uint64_t entered = padHeard.front().step;
  const std::uint64_t left = padHeard.back().step;
  // The full sequence is derived from the first and last step heard: Stays run from the Enter's
  // step up to the one before the Exit. A gap, a repeat or a second Enter makes a side differ from
  // it.
  std::vector<std::string> expected = {"Enter@" + std::to_string(entered)};
  for (std::uint64_t step = entered; step < left; ++step)
    expected.push_back("Stay@" + std::to_string(step));
  expected.push_back("Exit@" + std::to_string(left));
  for (const auto* side : {&padHeard, &playerHeard}) {
    std::vector<std::string> got;
    for (const Heard& h : *side) got.push_back(h.event + "@" + std::to_string(h.step));
    EXPECT_EQ(got, expected) << (side == &padHeard ? "the pad" : "the player");
  }
  // At 30 frames per second a frame's walk is 4 / 30, about 0.13 units. When frames are shorter
  // than a step, the distance walked between two steps is the larger one, hence the max.
  const float lag = kSpeed * std::max(frame, kStep) + 0.02f;  // a frame's walk, and rounding
  EXPECT_GE(padHeard.front().x, -1.5f - 0.02f);
  EXPECT_LE(padHeard.front().x, -1.5f + lag);
  EXPECT_GE(padHeard.back().x, 1.5f - 0.02f);
  EXPECT_LE(padHeard.back().x, 1.5f + lag);
  // The exit step has no Stay, so this difference is also the number of Stays. The overlap runs
  // from x = -1.5 to 1.5; the tolerance allows for where the steps happen to fall at each end.
  EXPECT_NEAR(static_cast<double>(left - entered), 3.0 / (kSpeed * kStep), 2.0)
      << "three units of overlap at 4 units/s";
}

INSTANTIATE_TEST_SUITE_P(Rates, PhysicsWorld_WalkThrough,
                         ::testing::Values(RateCase{"at30fps", 1.0f / 30.0f},
                                           RateCase{"at60fps", 1.0f / 60.0f},
                                           RateCase{"at144fps", 1.0f / 144.0f}),
                         CaseName<RateCase>);

TEST_F(PhysicsWorld_Triggers, AFallingBodyEntersATriggerAndSettlesInIt) {
  Make("Floor", ColliderShape::Box, {0, -0.5f, 0}, false, {10, 1, 10});
  // Spans y 0.05 to 0.55, so it clears the floor but contains the resting place of the bread,
  // whose half height is 0.2.
  GameObject* pad = Make("Pad", ColliderShape::Box, {0, 0.3f, 0}, true, {2, 0.5f, 2});
  GameObject* bread = scene.CreateObject("Bread", nullptr, false);
  bread->transform().SetPosition({0, 3, 0});
  // Keeps the default solid setting, since it has to land on the floor and not just report it. The
  // bread has no log, so the pad alone writes these entries.
  bread->AddComponent<Collider>()->size = glm::vec3(0.4f);
  bread->AddComponent<Rigidbody>();
  bread->SetActive(true);
  test::TickSeconds(scene, 2.0f);
  const Journal heard = Take();
  ASSERT_FALSE(heard.empty());
  // Compares just the first 16 characters, the length of "Pad.Enter(Bread)", because the step
  // number after them depends on the fall.
  EXPECT_EQ(heard.front().substr(0, 16), "Pad.Enter(Bread)");
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                          [](const std::string& s) { return s.find("Exit") != std::string::npos; }),
            0);
  // Resting height is half of the 0.4 box on a floor at y = 0.
  EXPECT_NEAR(bread->transform().position().y, 0.2f, 0.03f);
  // Asleep on the floor, the pair is no longer measured: it must go on staying.
  const PhysicsWorld& world = *scene.FindSystem<PhysicsWorld>();
  const std::uint64_t before = world.stepCount();
  const int staysBefore = Log(pad)->stays;
  test::TickSeconds(scene, 4.0f);
  // The pad has one pair, so its Stays must grow by exactly one for each step, including those
  // after the body falls asleep.
  EXPECT_EQ(static_cast<std::uint64_t>(Log(pad)->stays - staysBefore), world.stepCount() - before);
  // Take() emptied the journal before this stretch, so these entries cover only the four seconds
  // at rest.
  EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](const std::string& s) {
    return s.find("Exit") != std::string::npos;
  }));
}

// A kinematic good on a shelf never sleeps but stands still: its pair with the shelf's
// trigger keeps staying, and a move out of it is heard in that step.
TEST_F(PhysicsWorld_Triggers, AStillKinematicBodyStaysUntilItIsMovedOut) {
  GameObject* shelf = Make("Shelf", ColliderShape::Box, {0, 0, 0}, true, {2, 1, 2});
  GameObject* good = Make("Good", ColliderShape::Box, {0.5f, 0, 0}, true, {0.3f, 0.3f, 0.3f});
  good->AddComponent<Rigidbody>()->isKinematic = true;
  // Steps 0 to 99, each with a Stay, the first one next to the Enter. The Exit is therefore due at
  // step 100.
  Step(100);
  EXPECT_EQ(Log(shelf)->stays, 100);
  Take();
  // The good's near side is then at x = 2.85 while the shelf ends at 1. Moved through the
  // transform, like ordinary game code would do, so a body standing still must not hide the
  // change.
  good->transform().SetPosition({3, 0, 0});
  Step();
  EXPECT_EQ(Take(), (Journal{"Shelf.Exit(Good)@100", "Good.Exit(Shelf)@100"}));
}

// Listeners that take only some of the calls: "Stay" comes every step, so the world hands it
// only to the components that override it, and the rest still hear their Enter and Exit.
class EnterExitOnly : public Component {
 public:
  Journal* journal = nullptr;
  void OnTriggerEnter(Collider& other) override { Hear("Enter", other); }
  void OnTriggerExit(Collider& other) override { Hear("Exit", other); }

 private:
  void Hear(const char* event, Collider& other) {
    journal->push_back(fmt::format("{}.{}({})@{}", gameObject().name(), event,
                                   other.gameObject().name(),
                                   scene().FindSystem<PhysicsWorld>()->stepCount()));
  }
};
// The counterpart that hears nothing of the pair's start or end, so a Stay has to reach it without
// relying on an Enter having been delivered to it.
class StayOnly : public Component {
 public:
  Journal* journal = nullptr;
  void OnTriggerStay(Collider& other) override {
    journal->push_back(fmt::format("{}.Stay({})@{}", gameObject().name(), other.gameObject().name(),
                                   scene().FindSystem<PhysicsWorld>()->stepCount()));
  }
};

struct ListenerCase {
  std::string name;
  bool stayOnVolume;  // a StayOnly on the trigger volume's object
  bool stayOnWalker;  // and on the object walking through it
  bool volumeFirst;   // the volume's collider takes the lower slot
  // gtest finds this by argument-dependent lookup and prints the case name in its messages instead
  // of the raw bytes of the struct.
  friend void PrintTo(const ListenerCase& c, std::ostream* out) { *out << c.name; }
};

class PhysicsWorld_PartialListeners : public PhysicsWorld_Triggers,
                                      public ::testing::WithParamInterface<ListenerCase> {
 protected:
  // Like Make, but with the partial listeners in place of the full log. An object always gets the
  // Enter and Exit listener, and the Stay listener only when asked. The volume reaches 1 unit from
  // its centre and the walker 0.25.
  GameObject* Plain(const std::string& name, const glm::vec3& at, bool trigger, bool stays) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetLocalPosition(at);
    Collider* c = object->AddComponent<Collider>();
    c->isTrigger = trigger;
    c->size = trigger ? glm::vec3(2.0f) : glm::vec3(0.5f);
    object->AddComponent<EnterExitOnly>()->journal = &journal;
    if (stays) object->AddComponent<StayOnly>()->journal = &journal;
    object->SetActive(true);
    return object;
  }
};

TEST_P(PhysicsWorld_PartialListeners, EachHearsItsOwnCallsOncePerPairAndStep) {
  const ListenerCase& c = GetParam();
  // Built in either order, so that either object may hold the lower slot of the pair.
  GameObject* walker = nullptr;
  if (!c.volumeFirst) walker = Plain("Walker", {5, 0, 0}, false, c.stayOnWalker);
  Plain("Volume", {0, 0, 0}, true, c.stayOnVolume);
  if (c.volumeFirst) walker = Plain("Walker", {5, 0, 0}, false, c.stayOnWalker);
  Step(2);
  // The count before a step is the number its reports carry, so this is the step at which the
  // walker, moved next, must enter.
  const std::uint64_t in = scene.System<PhysicsWorld>().stepCount();
  walker->transform().SetPosition({0.5f, 0, 0});
  // With `in` at 2 the Enter comes at step 2, Stays at 2, 3 and 4, and the Exit at 5. The last of
  // the two steps after leaving must add nothing.
  Step(3);
  walker->transform().SetPosition({5, 0, 0});
  Step(2);

  Journal expected;
  expected.push_back(fmt::format("Volume.Enter(Walker)@{}", in));
  expected.push_back(fmt::format("Walker.Enter(Volume)@{}", in));
  // With neither flag set no Stay is expected at all, yet the Exit below still is: the pair has to
  // be tracked even when nobody listens to its Stays.
  for (std::uint64_t step = in; step < in + 3; ++step) {
    if (c.stayOnVolume) expected.push_back(fmt::format("Volume.Stay(Walker)@{}", step));
    if (c.stayOnWalker) expected.push_back(fmt::format("Walker.Stay(Volume)@{}", step));
  }
  expected.push_back(fmt::format("Volume.Exit(Walker)@{}", in + 3));
  expected.push_back(fmt::format("Walker.Exit(Volume)@{}", in + 3));
  // Within a step the two objects hear in the pair's slot order: compared as sets of calls.
  Journal heard = Take();
  std::sort(heard.begin(), heard.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(heard, expected);
}

// The orders of construction put the Stay listener on the lower as well as the higher slot of the
// pair, so a world that asked only one side about Stay would fail some of these.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PhysicsWorld_PartialListeners,
    ::testing::Values(ListenerCase{"StayOnNeither", false, false, true},
                      ListenerCase{"StayOnTheVolume", true, false, true},
                      ListenerCase{"StayOnTheWalker", false, true, true},
                      ListenerCase{"StayOnTheWalkerBuiltFirst", false, true, false},
                      ListenerCase{"StayOnTheVolumeBuiltSecond", true, false, false},
                      ListenerCase{"StayOnBoth", true, true, true}),
    CaseName<ListenerCase>);

}  // namespace
}  // namespace sweetshop
