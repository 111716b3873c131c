// Level 1 shows what happens as it happens: a pad's ring fills while it is paid and its price
// floats over the player, money made or paid pops up where it changes hands, full machines
// and full hands wear a MAX sign, a bought station bumps, and the money label counts.

#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "goods/MaxSigns.h"
#include "player/Joystick.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "shop/WorldPopups.h"
#include "state/GameManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace sweetshop {
namespace {

// A fixed step makes the runs repeatable and ties frames to game time: 60 ticks are one second.
constexpr float kFrame = 1.0f / 60.0f;

// Distance along the floor. Height is left out because labels and signs float above the thing they
// belong to.
float Flat(const glm::vec3& a, const glm::vec3& b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Plays level 1 as loaded, with the player placed by position instead of steered. The joystick
// direction is static, so it is zeroed before and after each test to keep the player from
// drifting.
class Level1Feel : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // Must come before LoadLevel, which needs the component types to build the scene.
    RegisterGameComponents();
    Joystick::direction = {0.0f, 0.0f};
    scene_ = std::make_unique<Scene>();
    SceneLoadResult loaded = LoadLevel(*scene_, 1);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Tick(0.5f);
    ASSERT_NE(WorldPopups::instance.Get(), nullptr) << "the level has no pop-ups";
  }
  void TearDown() override {
    scene_.reset();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  void Tick(float seconds) { test::TickSeconds(*scene_, seconds, kFrame); }
  // Tests the condition before each frame and once more after the last, so a condition that
  // already holds costs no tick. The limit is game time: 5 seconds allow about 300 frames.
  bool TickUntil(const std::function<bool()>& done, float seconds) {
    for (int frames = static_cast<int>(seconds / kFrame); frames > 0; --frames) {
      if (done()) return true;
      scene_->Tick(kFrame);
    }
    return done();
  }
  GameObject* Obj(std::string_view path) { return test::FindByPath(*scene_, path); }
  GameObject& Player() { return *scene_->FindWithTag("Player"); }
  GameManager& Game() { return *GameManager::instance.Get(); }
  StageNode& Node(std::string_view name) {
    return *Obj("Shop/" + std::string(name))->GetComponent<StageNode>();
  }
  // Moves the player at once, then runs a few frames so the areas there can notice it.
  void Place(const glm::vec3& where) {
    Player().transform().SetPosition(where);
    Tick(0.1f);
  }
  void StepAside() { Place({0.0f, 0.0f, -4.0f}); }
  // The pad's station bought outright (as its pad does once paid).
  void Own(std::string_view station) {
    Node(station).AreaUnlock();
    Tick(0.1f);
  }

  std::unique_ptr<Scene> scene_;
};

TEST_F(Level1Feel, APadsRingFillsWithThePaidShareAndItsPriceFloatsOverThePlayer) {
  const std::string pad = "Shop/Counter_01/Pad";
  Image* ring = Obj(pad + "/Money/Ring/Fill")->GetComponent<Image>();
  GameObject* label = Obj(pad + "/Money/Label");
  ASSERT_TRUE(ring != nullptr && label != nullptr);
  // Taken in local space, to compare with the label's place once the player has left.
  const glm::vec3 rest = label->transform().localPosition();
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.0f);

  // 30 of 50 is paid, so the ring stands at 30 / 50 = 0.6 and the price shows the remaining 20.
  Game().playerMoney = 30;  // of the 50 the checkout costs
  // Off the pad's centre by about 0.36 along the floor. The 0.01 limit below therefore passes only
  // if the label follows the player; a label left over the centre would fail.
  Place(Obj(pad)->transform().position() + glm::vec3(0.3f, 0.0f, -0.2f));
  Tick(1.0f);
  ASSERT_EQ(Node("Counter_01").spentMoney, 30);
  EXPECT_NEAR(ring->fillAmount, 0.6f, 1e-4f);
  EXPECT_EQ(Obj(pad + "/Money/Label/Price")->GetComponent<Text>()->text, "20");
  // Right over the player's head, not hidden behind the baker on the pad.
  const glm::vec3 over = label->transform().position();
  const glm::vec3 feet = Player().transform().position();
  EXPECT_LT(Flat(over, feet), 0.01f);
  EXPECT_GE(over.y - feet.y, 2.5f);
  // Only the minus sign is checked, not the amount.
  EXPECT_EQ(WorldPopups::instance->NewestText().substr(0, 1), "-") << "no pop-up for the payment";

  StepAside();
  EXPECT_LT(glm::distance(label->transform().localPosition(), rest), 1e-4f);
  EXPECT_NEAR(ring->fillAmount, 0.6f, 1e-4f) << "the paid share is kept on the pad";
}

TEST_F(Level1Feel, ASaleAtTheCounterPopsUpItsTakingsOverThePileAndCollectingItDoesNot) {
  Own("Counter_01");
  CounterController* counter = Obj("Shop/Counter_01/Level1")->GetComponent<CounterController>();
  MoneyArea* pile = counter->moneyArea.Get();
  ASSERT_NE(pile, nullptr);
  pile->GenerateMoney(22);  // what a served customer's goods bring
  // A single frame must be enough, and the 22 must appear as one pop-up, not as one for each note.
  scene_->Tick(kFrame);
  WorldPopups& popups = *WorldPopups::instance.Get();
  EXPECT_EQ(popups.NewestText(), "+22");
  EXPECT_EQ(popups.ShowingCount(), 1u);

  Tick(1.5f);  // the pop-up has risen and gone
  EXPECT_EQ(popups.ShowingCount(), 0u);
  // Standing on the pile collects it. With no pop-up left from the sale, any that shows afterwards
  // would come from the collecting.
  Place(pile->transform().position());
  ASSERT_EQ(pile->moneyCount, 0) << "the pile was not collected";
  Tick(0.2f);
  EXPECT_EQ(popups.ShowingCount(), 0u) << "collecting money is no sale";
}

TEST_F(Level1Feel, AFullMachineAndFullHandsWearAMaxSign) {
  Own("Counter_01");
  Own("Machine1");
  auto* oven = Obj("Shop/Machine1/Level1")->GetComponent<CreatMachine>();
  const MaxSigns& signs = *Obj("Feel")->GetComponent<MaxSigns>();
  EXPECT_EQ(signs.ShowingCount(), 0);
  // Ends as soon as the oven is full; the 60 seconds are only an upper limit.
  ASSERT_TRUE(TickUntil([&] { return oven->currentNum == oven->currentMaxNum; }, 60.0f));
  Tick(0.1f);
  EXPECT_EQ(signs.ShowingCount(), 1) << "a full oven";

  // The player takes bread until its hands are full: the oven has room again.
  CarryItemCtrl& hands = *Player().GetComponent<CarryItemCtrl>();
  Place(Obj("Shop/Machine1/Level1/WorkPoint")->transform().position());
  ASSERT_TRUE(TickUntil([&] { return hands.isMax(); }, 10.0f));
  StepAside();
  // The oven has room again, so the one sign still counted must belong to the hands. Without this
  // check a sign left over the oven would pass as well.
  ASSERT_LT(oven->currentNum, oven->currentMaxNum);
  EXPECT_EQ(signs.ShowingCount(), 1) << "full hands";
  const Transform& feel = Obj("Feel")->transform();
  bool overPlayer = false;
  for (std::size_t i = 0; i < feel.childCount(); ++i) {
    const GameObject& sign = feel.GetChild(i)->gameObject();
    // Feel may have other children and inactive signs, so both the name and the active flag are
    // tested.
    if (sign.name() == "MaxSign" && sign.activeSelf()) {
      overPlayer = Flat(sign.transform().position(), hands.hand->transform().position()) < 0.01f &&
                   sign.transform().position().y > MaxSigns::PileTop(hands).y;
    }
  }
  EXPECT_TRUE(overPlayer) << "the sign is not over the player's pile";
}

TEST_F(Level1Feel, ABoughtStationBumpsAndSettlesAtItsSize) {
  Game().playerMoney = 50;
  Place(Obj("Shop/Counter_01/Pad")->transform().position());
  StageNode& node = Node("Counter_01");
  ASSERT_TRUE(TickUntil([&] { return node.currentLevel == 1; }, 5.0f));
  const Transform& station = Obj("Shop/Counter_01/Level1")->transform();
  float largest = 0.0f;
  // One second of single frames, so the peak and any dip below full size are both seen. By the end
  // the scale must be exactly 1 again, not just near it.
  for (int frame = 0; frame < 60; ++frame) {
    scene_->Tick(kFrame);
    largest = std::max(largest, station.localScale().x);
    EXPECT_GE(station.localScale().x, 1.0f - 1e-5f) << "a bump never shrinks the station";
  }
  EXPECT_GT(largest, 1.05f);
  EXPECT_FLOAT_EQ(station.localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(station.localScale().z, 1.0f);
}

TEST_F(Level1Feel, TheMoneyLabelCountsToTheNewFigureInsteadOfJumping) {
  // A reference to the live label, so each later read gives the current text. The text has to stay
  // a plain number for std::stoi.
  const Text& label = *UIManager::instance->moneyTxt.Get();
  ASSERT_EQ(label.text, "0");
  Game().AddMoney(1000);
  Tick(0.1f);
  const int midway = std::stoi(label.text);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 1000);
  Tick(0.5f);
  EXPECT_EQ(label.text, "1000");

  Game().UseMoney(400);  // and down again
  Tick(0.1f);
  // Counting down from 1000 to 600, the label must still be above its goal after 0.1 seconds; a
  // jump would already show 600.
  EXPECT_GT(std::stoi(label.text), 600);
  Tick(0.5f);
  EXPECT_EQ(label.text, "600");
}

}  // namespace
}  // namespace sweetshop
