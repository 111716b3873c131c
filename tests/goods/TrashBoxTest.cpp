// Carriers at trash boxes: the player empties its pile on entering, the cleaner one good per
// physics step while it stays; an AllItem box takes everything, an OnlyTrash box only trash.

#include "goods/TrashBox.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "framework/PoolMgr.h"
#include "goods/CarryItemCtrl.h"
#include "goods/ItemTypes.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sweetshop {
namespace {

// Ten units from the origin, where the carrier is created, so no contact starts before a test
// moves it.
constexpr glm::vec3 kBoxAt{10.0f, 0.0f, 0.0f};
constexpr float kEps = 1e-4f;

class TrashBox_InAScene : public ::testing::Test {
 protected:
  TrashBox_InAScene() {
    // A setting shared by the whole program, which is why the destructor turns it back on.
    Log::SetConsoleEnabled(false);
    box = scene.CreateObject("TrashBox");
    box->SetTag("TrashBox");
    box->transform().SetPosition(kBoxAt);
    box->AddComponent<Collider>()->isTrigger = true;
    kind = box->AddComponent<TrashBox>();

    carrier = scene.CreateObject("Player");
    carrier->SetTag("Player");
    auto* body = carrier->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.4f;
    GameObject* hand = scene.CreateObject("Hand", &carrier->transform());
    hand->transform().SetLocalPosition({0.0f, 1.0f, 0.4f});
    animator = carrier->AddComponent<Animator>();
    carry = carrier->AddComponent<CarryItemCtrl>();
    carry->hand = hand;
    carry->anim = animator;
    carry->isPlayer = true;
    // Above the largest pile used here, which is 25 goods, so the limit does not get in the way.
    carry->MaxCount = 99;
  }
  ~TrashBox_InAScene() override { Log::SetConsoleEnabled(true); }

  // Goods are recorded in the order they are stacked, so goods[0] is the bottom of the pile and
  // the last entry its top. The timelines below use the same indices.
  void Hold(std::initializer_list<ItemType> kinds) {
    for (ItemType type : kinds) {
      GameObject* good = scene.CreateObject(EnumName(type));
      good->AddComponent<ItemTypes>()->itemType = type;
      good->AddComponent<Collider>()->size = glm::vec3(0.3f);
      carry->IntoList(good);
      // Kept as a Ref and not as a raw pointer: it tests false once the object is destroyed, which
      // is how the tests notice the end of a good.
      goods.emplace_back(good);
    }
  }
  void HoldBreads(int count) {
    for (int i = 0; i < count; ++i) Hold({ItemType::Bread});
  }
  void EnterBox() { carrier->transform().SetPosition(kBoxAt); }
  double Now() const { return scene.clock().time; }
  bool Held(const Ref<GameObject>& good) const {
    return std::find(carry->carryList.begin(), carry->carryList.end(), good) !=
           carry->carryList.end();
  }

  // Ticks small frames until `done` or `limit` seconds, recording when each good left the
  // pile and when it was destroyed.
  struct Timeline {
    // An entry without a value means that the event has not happened, which tests use to show that
    // a good stayed.
    std::vector<std::optional<double>> left, destroyed;
  };
  // Times are read after a tick, so each may be up to one frame late. The small default frame
  // keeps that error well inside the tolerances.
  Timeline Watch(double limit, float frame = 0.001f) {
    Timeline t{std::vector<std::optional<double>>(goods.size()),
               std::vector<std::optional<double>>(goods.size())};
    const double end = Now() + limit;
    while (Now() < end) {
      scene.Tick(frame);
      for (std::size_t i = 0; i < goods.size(); ++i) {
        if (!t.left[i] && !Held(goods[i])) t.left[i] = Now();
        if (!t.destroyed[i] && !goods[i]) t.destroyed[i] = Now();
      }
    }
    return t;
  }

  Scene scene;
  GameObject* box = nullptr;
  TrashBox* kind = nullptr;
  GameObject* carrier = nullptr;
  Animator* animator = nullptr;
  CarryItemCtrl* carry = nullptr;
  std::vector<Ref<GameObject>> goods;
};

TEST_F(TrashBox_InAScene, AnAllItemBoxTakesThePlayersPileFromTheTopAndClearsItAtTheEnd) {
  kind->transhBoxType = TranshBoxType::AllItem;
  Hold({ItemType::Bread, ItemType::Trash, ItemType::Cake, ItemType::Bread});
  carry->itemType = ItemType::Bread;
  EnterBox();

  std::optional<double> clearedAt;
  const double end = Now() + 1.5;
  // The loop of Watch is repeated here because the moment the count drops to zero has to be caught
  // as well.
  Timeline t{std::vector<std::optional<double>>(4), std::vector<std::optional<double>>(4)};
  while (Now() < end) {
    scene.Tick(0.001f);
    for (std::size_t i = 0; i < 4; ++i) {
      if (!t.left[i] && !Held(goods[i])) t.left[i] = Now();
      if (!t.destroyed[i] && !goods[i]) t.destroyed[i] = Now();
    }
    if (!clearedAt && carry->carryCount == 0) clearedAt = Now();
    // The bottom good is the last to leave, so this covers the gap between an empty pile and its
    // clearing. The count and the animation value still stand at 4 there.
    if (t.left[0] && !clearedAt) {
      EXPECT_EQ(carry->carryCount, 4) << "the count stays until the pile is empty";
      EXPECT_FLOAT_EQ(animator->GetFloat("Move Type"), 4.0f);
    }
  }
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.left[i] && t.destroyed[i]) << "good " << i;
  for (int i = 3; i > 0; --i)
    EXPECT_NEAR(*t.left[i - 1] - *t.left[i], 0.05, 0.003) << "top first, 0.05 s apart";
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(*t.destroyed[i] - *t.left[i], 0.5, 0.003) << "destroyed on landing";
  ASSERT_TRUE(clearedAt);
  // The clearing comes one pace of 0.05 seconds after the last good, not together with it.
  EXPECT_NEAR(*clearedAt - *t.left[0], 0.05, 0.003);
  EXPECT_EQ(carry->itemType, ItemType::Nothing);
  EXPECT_FLOAT_EQ(animator->GetFloat("Move Type"), 0.0f);
}

TEST_F(TrashBox_InAScene, AThrownGoodFliesFromTheHandToTheBoxWithItsColliderOff) {
  kind->transhBoxType = TranshBoxType::AllItem;
  Hold({ItemType::Trash});
  GameObject* trash = goods[0].Get();
  // Beside the box and not on top of it, so the flight has a horizontal distance that can be
  // measured.
  carrier->transform().SetPosition(kBoxAt + glm::vec3(0.8f, 0.0f, 0.0f));
  while (Held(goods[0])) scene.Tick(0.005f);
  EXPECT_EQ(trash->transform().parent(), nullptr) << "detached: it stands alone in the scene";
  EXPECT_FALSE(trash->GetComponent<Collider>()->enabled());
  const glm::vec3 from = trash->transform().position();
  auto flat = [](glm::vec3 p) { return glm::vec2(p.x, p.z); };
  // Half of the 0.5 second flight, where the arc is near its highest.
  test::TickSeconds(scene, 0.25f, 0.005f);
  EXPECT_GT(trash->transform().position().y, from.y + 2.0f) << "an arc, not a slide";
  test::TickSeconds(scene, 0.2f, 0.005f);
  // At 0.45 of 0.5 seconds, nine tenths of the flight are over. An even horizontal pace leaves
  // about 10 percent of the way, inside the 15 allowed. Height is left out because the good is
  // still in the air.
  EXPECT_LT(glm::distance(flat(trash->transform().position()), flat(kBoxAt)),
            0.15f * glm::distance(flat(from), flat(kBoxAt)))
      << "nearly over the box just before it lands";
}

TEST_F(TrashBox_InAScene, AThrownGoodIsDestroyedEvenWhenItsCarrierGoesFirst) {
  kind->transhBoxType = TranshBoxType::AllItem;
  Hold({ItemType::Trash});
  EnterBox();
  while (Held(goods[0])) scene.Tick(0.005f);
  // The good is in flight at this point. Its landing and destruction must not depend on anything
  // that ends with the carrier.
  scene.Destroy(carrier);
  test::TickSeconds(scene, 0.6f);
  EXPECT_FALSE(goods[0]) << "no thrown good is left lying about";
}

TEST_F(TrashBox_InAScene, ThePlayersPaceKeepsBigPilesToHalfASecond) {
  kind->transhBoxType = TranshBoxType::AllItem;
  struct Case {
    int count;
    float pace;
  };
  // The pace is the smaller of 0.05 and 0.5 divided by the count: 10 goods give exactly 0.05, 11
  // are the first to go faster, and 25 give 0.02.
  for (const Case c : {Case{4, 0.05f}, Case{10, 0.05f}, Case{11, 0.5f / 11.0f}, Case{25, 0.02f}}) {
    goods.clear();
    // Moves the carrier out and lets the contact end, since the player's throw starts on entering
    // and the next round needs a new entry.
    carrier->transform().SetPosition({0.0f, 0.0f, 0.0f});
    test::TickSeconds(scene, 0.05f);
    HoldBreads(c.count);
    EnterBox();
    constexpr float kFrame = 0.0005f;
    const Timeline t = Watch(0.1 + 0.06 * c.count, kFrame);
    EXPECT_NEAR(carry->speed, c.pace, 1e-6f) << c.count << " goods";
    // From top to bottom there are count - 1 waits: 25 goods take 24 x 0.02 = 0.48 seconds, with
    // 25 x 0.0005 + 0.0001 = 0.0126 allowed for frame rounding.
    ASSERT_TRUE(t.left.front() && t.left.back()) << c.count << " goods";
    // Each wait ends on a frame boundary, so every good may be up to a frame late.
    EXPECT_NEAR(*t.left.front() - *t.left.back(), (c.count - 1) * c.pace, c.count * kFrame + 1e-4)
        << c.count << " goods";
    EXPECT_EQ(carry->carryCount, 0);
  }
}

TEST_F(TrashBox_InAScene, EmptyHandsAtATrashBoxDoNothing) {
  kind->transhBoxType = TranshBoxType::AllItem;
  carry->itemType = ItemType::Cake;
  EnterBox();
  test::TickSeconds(scene, 0.3f);
  // Setting up a throw writes the pace, at most 0.05, into this field. Finding 0.1 shows that it
  // was not touched.
  EXPECT_FLOAT_EQ(carry->speed, 0.1f) << "no throw was set up";
  EXPECT_FALSE(carry->IsRoutineRunning("Throw"));
  EXPECT_EQ(carry->itemType, ItemType::Cake);
}

TEST_F(TrashBox_InAScene, AnOnlyTrashBoxTakesTheTrashLowestFirstAndLeavesTheGoodsWhereTheyAre) {
  // The box kind is not set in this test, so it also relies on a new TrashBox taking only trash.
  Hold({ItemType::Bread, ItemType::Trash, ItemType::Trash, ItemType::Bread});
  carry->itemType = ItemType::Bread;
  const float topHeight = goods[3]->transform().localPosition().y;
  EnterBox();
  const Timeline t = Watch(1.0);
  ASSERT_TRUE(t.left[1] && t.left[2]);
  EXPECT_LT(*t.left[1], *t.left[2]) << "the lower trash first";
  EXPECT_NEAR(*t.left[2] - *t.left[1], 0.05, 0.003);
  EXPECT_FALSE(t.left[0]);
  EXPECT_FALSE(t.left[3]);
  EXPECT_EQ(carry->carryCount, 2);
  EXPECT_FLOAT_EQ(animator->GetFloat("Move Type"), 2.0f);
  // Heights are not laid out again after the trash is pulled out from between the breads, so a gap
  // remains in the pile.
  EXPECT_NEAR(goods[3]->transform().localPosition().y, topHeight, kEps)
      << "the top bread keeps its height";
  EXPECT_EQ(carry->itemType, ItemType::Bread);
  EXPECT_TRUE(t.destroyed[1] && t.destroyed[2]);
}

TEST_F(TrashBox_InAScene, TheCleanerThrowsOneGoodPerPhysicsStepWhileItStays) {
  kind->transhBoxType = TranshBoxType::AllItem;
  carrier->SetTag("Cleaner");
  carry->isPlayer = false;
  HoldBreads(5);
  scene.Tick(Clock::kFixedDeltaTime);
  EnterBox();
  PhysicsWorld& physics = scene.System<PhysicsWorld>();
  // Taken before the first tick at the box, so the first step there must already remove a good:
  // after n steps, 5 - n are left.
  const std::uint64_t before = physics.stepCount();
  std::size_t held = carry->carryList.size();
  while (held > 0) {
    scene.Tick(Clock::kFixedDeltaTime);
    const auto steps = static_cast<std::size_t>(physics.stepCount() - before);
    ASSERT_LE(steps, 5u) << "emptied too slowly";
    held = carry->carryList.size();
    EXPECT_EQ(held, 5u - steps) << "one good per step";
  }
  test::TickSeconds(scene, 0.6f);
  EXPECT_EQ(carry->carryCount, 0);
}

TEST_F(TrashBox_InAScene, OtherCarriersIgnoreTrashBoxes) {
  kind->transhBoxType = TranshBoxType::AllItem;
  // The tag is neither Player nor Cleaner, and isPlayer is off too, so the carrier stands in the
  // box without any throw.
  carrier->SetTag("Worker");
  carry->isPlayer = false;
  HoldBreads(3);
  EnterBox();
  test::TickSeconds(scene, 0.5f);
  EXPECT_EQ(carry->carryList.size(), 3u);
}

TEST_F(TrashBox_InAScene, ATaggedVolumeWithoutATrashBoxIsReportedOnceAndIgnored) {
  CaptureSink log;
  // The fixture's own box stands at the same spot and would take the goods. From here on box and
  // kind point to destroyed objects and must not be used.
  scene.DestroyImmediate(box);
  GameObject* bare = scene.CreateObject("Bin");
  bare->SetTag("TrashBox");
  bare->transform().SetPosition(kBoxAt);
  bare->AddComponent<Collider>()->isTrigger = true;
  // The cleaner is served on every step of its stay, so one warning after 0.3 seconds shows that
  // the report is not repeated.
  carrier->SetTag("Cleaner");
  carry->isPlayer = false;
  HoldBreads(2);
  EnterBox();
  test::TickSeconds(scene, 0.3f);
  EXPECT_EQ(carry->carryList.size(), 2u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Bin"));
}

TEST_F(TrashBox_InAScene, ThrowingTheSecondContainerParksItsGoodsInThePool) {
  // The pool is a single shared instance that outlives the scene. It is cleared before and after,
  // so the counts here start from nothing and no later test finds this cup.
  PoolMgr::GetInstance().Clear();
  GameObject* cup = scene.CreateObject("Cup");
  // Push fills the container named carry, which is separate from the carryList used by the other
  // tests.
  carry->Push(cup);
  EXPECT_EQ(carry->carryCount, 1);
  carry->ThrowTrashStack(box);
  // The container is empty as soon as the throw starts, while the cup itself is parked only after
  // its flight.
  EXPECT_TRUE(carry->carry.empty());
  test::TickSeconds(scene, 0.6f);
  EXPECT_FALSE(cup->activeSelf()) << "parked, inactive";
  ASSERT_EQ(PoolMgr::GetInstance().Pool.count("Cup"), 1u);
  EXPECT_EQ(PoolMgr::GetInstance().Pool.at("Cup").Count(), 1u);
  EXPECT_EQ(carry->carryCount, 1) << "this container's throw leaves the count alone";
  PoolMgr::GetInstance().Clear();
}

}  // namespace
}  // namespace sweetshop
