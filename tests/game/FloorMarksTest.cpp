// Level 1's working areas are drawn where they work: for every station, a player standing
// anywhere on the floor mark (its rounded corners included) is inside the station's trigger
// volume, and a player standing just off the mark is not.

#include "engine/animation/MeshRenderer.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Input.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "goods/MixedMachine.h"
#include "goods/ProductionMachine.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "shop/CounterController.h"
#include "shop/SalesCabinets.h"
#include "state/GameManager.h"
#include "stations/StageNode.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kMargin = 0.05f;  // how far inside or outside the drawn outline a sample stands

// Remembers every trigger volume the player's capsule touched.
class TouchProbe : public Component {
 public:
  std::vector<const Collider*> touched;
  void OnTriggerEnter(Collider& other) override { touched.push_back(&other); }
  void OnTriggerStay(Collider& other) override { touched.push_back(&other); }
  bool Touched(const Collider* volume) const {
    return std::find(touched.begin(), touched.end(), volume) != touched.end();
  }
};

struct Sample {
  glm::vec3 world;
  std::string where;  // for the failure message
};

// Points just inside and just outside the outline a Box renderer draws on the floor: the
// middle of each side and each corner (on the round of a rounded corner).
void OutlineSamples(const MeshRenderer& mark, std::vector<Sample>& inside,
                    std::vector<Sample>& outside) {
  const glm::vec2 half(std::abs(mark.size.x) * 0.5f, std::abs(mark.size.z) * 0.5f);
  const float r = std::clamp(mark.cornerRadius, 0.0f, std::min(half.x, half.y));
  const glm::mat4 toWorld = mark.transform().localToWorldMatrix();
  auto add = [&](std::vector<Sample>& list, glm::vec2 local, const char* where) {
    glm::vec3 world(toWorld * glm::vec4(mark.center + glm::vec3(local.x, 0.0f, local.y), 1.0f));
    world.y = 0.0f;
    list.push_back({world, where});
  };
  for (const float s : {-1.0f, 1.0f}) {
    add(inside, {s * (half.x - kMargin), 0.0f}, "inside a side");
    add(inside, {0.0f, s * (half.y - kMargin)}, "inside a side");
    add(outside, {s * (half.x + kMargin), 0.0f}, "outside a side");
    add(outside, {0.0f, s * (half.y + kMargin)}, "outside a side");
    for (const float t : {-1.0f, 1.0f}) {
      const glm::vec2 direction(s, t);
      const glm::vec2 round = direction * (half - glm::vec2(r));
      const glm::vec2 diagonal = direction / std::sqrt(2.0f);
      if (r > 0.0f) {
        add(inside, round + diagonal * (r - kMargin), "inside a corner");
        add(outside, round + diagonal * (r + kMargin), "outside a corner");
      } else {
        add(inside, direction * (half - glm::vec2(kMargin)), "inside a corner");
        add(outside, direction * (half + glm::vec2(kMargin)), "outside a corner");
      }
    }
  }
}

class Level1FloorMarks : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    Joystick::direction = {0.0f, 0.0f};
    scene_ = std::make_unique<Scene>();
    SceneLoadResult loaded = LoadLevel(*scene_, 1);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    test::TickSeconds(*scene_, 0.5f, kFrame);
    player_ = scene_->FindWithTag("Player");
    ASSERT_NE(player_, nullptr);
    probe_ = player_->AddComponent<TouchProbe>();
    // Samples may lie inside a station's solid body; nothing may push the player out of it.
    player_->GetComponent<PlayerController>()->SetEnabled(false);
    GameManager::instance->playerMoney = 0;  // standing on a pad buys nothing
  }
  void TearDown() override {
    scene_.reset();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  // Whether the player standing still at `where` touches `volume`. The player first steps
  // far away long enough for every pad's grow-and-shrink to settle.
  bool Touches(const Collider* volume, const glm::vec3& where) {
    player_->transform().SetPosition({0.0f, 0.0f, -40.0f});
    test::TickSeconds(*scene_, 0.4f, kFrame);
    probe_->touched.clear();
    player_->transform().SetPosition(where);
    test::TickFrames(*scene_, 3, kFrame);
    return probe_->Touched(volume);
  }

  std::unique_ptr<Scene> scene_;
  GameObject* player_ = nullptr;
  TouchProbe* probe_ = nullptr;
};

struct WorkingArea {
  std::string name;
  GameObject* volume;    // carries the trigger collider
  std::string markPath;  // relative to the volume's object
};

Collider* TriggerOn(GameObject& object) {
  for (Collider* c : object.GetComponents<Collider>())
    if (c->isTrigger) return c;
  return nullptr;
}

TEST_F(Level1FloorMarks, EveryStationsMarkShowsWhereItsTriggerVolumeActs) {
  // Every pad, selling area, machine side and cabinet of the level, shown and built at once.
  std::vector<WorkingArea> areas;
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>(true)) {
    const std::string station = node->gameObject().name();
    for (const Ref<GameObject>& pad : {node->area, node->upgradeArea}) {
      if (!pad) continue;
      pad->SetActive(true);
      areas.push_back({station + " " + pad->name(), pad.Get(), "Money"});
      areas.push_back({station + " " + pad->name() + " (advert)", pad.Get(), "Ads"});
    }
    if (node->nodeLevels.empty() || !node->nodeLevels[0].posStage) continue;
    GameObject& level = *node->nodeLevels[0].posStage;
    level.SetActive(true);
    if (auto* counter = level.GetComponent<CounterController>()) {
      areas.push_back({station + " selling area", counter->sellArea.Get(), "Mat"});
    } else if (level.GetComponent<ProductionMachine>() != nullptr) {
      areas.push_back({station + " pick-up zone", &level, "Mark"});
    } else if (level.GetComponent<MixedMachine>() != nullptr) {
      areas.push_back({station + " input", &level, "InputMark"});
      Transform* output = level.transform().Find("Output");
      areas.push_back({station + " output", output ? &output->gameObject() : nullptr, "Mark"});
    } else if (level.GetComponent<SalesCabinets>() != nullptr) {
      areas.push_back({station + " stocking sides", &level, "Mark"});
    }
  }
  ASSERT_GE(areas.size(), 30u) << "the level's stations were not found";
  test::TickFrames(*scene_, 2, kFrame);

  for (const WorkingArea& area : areas) {
    SCOPED_TRACE(area.name);
    const Collider* volume = area.volume != nullptr ? TriggerOn(*area.volume) : nullptr;
    Transform* markObject =
        area.volume != nullptr ? area.volume->transform().Find(area.markPath) : nullptr;
    const MeshRenderer* mark =
        markObject != nullptr ? markObject->gameObject().GetComponent<MeshRenderer>() : nullptr;
    if (volume == nullptr || mark == nullptr) {
      ADD_FAILURE() << (volume == nullptr ? "no trigger volume" : "nothing drawn on the floor")
                    << " (" << area.markPath << ")";
      continue;
    }
    std::vector<Sample> inside;
    std::vector<Sample> outside;
    OutlineSamples(*mark, inside, outside);
    for (const Sample& s : inside) {
      EXPECT_TRUE(Touches(volume, s.world))
          << "standing " << s.where << " of the mark at (" << s.world.x << ", " << s.world.z
          << ") does not reach the volume";
    }
    for (const Sample& s : outside) {
      EXPECT_FALSE(Touches(volume, s.world))
          << "standing " << s.where << " of the mark at (" << s.world.x << ", " << s.world.z
          << ") still reaches the volume";
    }
  }
}

}  // namespace
}  // namespace sweetshop
