#include "game/ShopGuide.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "goods/CarryItemCtrl.h"
#include "goods/ItemTypes.h"
#include "goods/MixedMachine.h"
#include "goods/MixedTrigger.h"
#include "goods/ProductionMachine.h"
#include "goods/TrashBox.h"
#include "player/PlayerController.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "shop/TableController.h"
#include "state/GameManager.h"
#include "stations/Area.h"
#include "stations/StageNode.h"

#include <glm/gtc/quaternion.hpp>

#include <optional>

namespace sweetshop {

namespace {

glm::vec3 At(const Component& component) {
  return component.transform().position();
}

// The first enabled trigger volume on `object` or under it (its own first, then its children's
// depth first, active ones only). The search stops there: a shelf's goods are its children, each
// with a collider of its own.
const Collider* FirstTriggerIn(const GameObject& object) {
  if (!object.activeInHierarchy()) return nullptr;
  for (const auto& component : object.components()) {
    const auto* volume = ComponentCast<Collider>(component.get());
    if (volume != nullptr && volume->isTrigger && volume->isActiveAndEnabled()) return volume;
  }
  for (const Transform* child : object.transform().children())
    if (const Collider* found = FirstTriggerIn(child->gameObject())) return found;
  return nullptr;
}

// Where the player stands to use a station: the centre of its trigger volume (on its object,
// else on a child), on the floor; its own position when it has none.
glm::vec3 StandPoint(const Component& station) {
  if (const Collider* volume = FirstTriggerIn(station.gameObject())) {
    const glm::vec3 centre = volume->WorldBounds().Center();
    return {centre.x, At(station).y, centre.z};
  }
  return At(station);
}

int QueueLength(const CounterController& counter) {
  int n = 0;
  for (const Ref<GameObject>& marker : counter.customerList) {
    const GameObject* place = marker.Get();
    if (place == nullptr || place->transform().childCount() == 0) break;
    ++n;
  }
  return n;
}

}  // namespace

ShopSituation ShopGuide::ReadShop(const Scene& scene) {
  ShopSituation s;
  if (const GameManager* game = GameManager::instance.Get()) s.money = game->playerMoney;
  if (const PlayerController* player = PlayerController::instance.Get()) {
    s.player = At(*player);
    if (const CarryItemCtrl* hands = player->carryItemCtrl.Get()) {
      for (const auto* pile : {&hands->carryList, &hands->carry}) {
        for (const Ref<GameObject>& good : *pile) {
          const GameObject* item = good.Get();
          const ItemTypes* marker = item != nullptr ? item->GetComponent<ItemTypes>() : nullptr;
          if (marker == nullptr) continue;
          if (marker->itemType == ItemType::Trash) {
            s.carriesTrash = true;
          } else {
            s.carried.push_back(static_cast<std::int32_t>(marker->itemType));
          }
        }
      }
    }
  }
  // The walks by class visit only that class's members, so one per kind is cheap.
  scene.ForEachObjectOfType<Area>([&](const Area& pad) {
    const StageNode* node = pad.stageNode.Get();
    if (node != nullptr && pad.isActiveAndEnabled() && node->currentLevel < node->maxLevel)
      s.pads.push_back(
          PadSpot{At(pad), pad.isAdsUnlock ? 0 : pad.RemainingPrice(), pad.isAdsUnlock});
  });
  scene.ForEachObjectOfType<ProductionMachine>([&](const ProductionMachine& machine) {
    s.machines.push_back(GoodsSpot{StandPoint(machine), static_cast<std::int32_t>(machine.itemType),
                                   static_cast<std::int32_t>(machine.itemStack.size())});
  });
  scene.ForEachObjectOfType<MixedTrigger>([&](const MixedTrigger& output) {
    if (const MixedMachine* mixer = output.produceMachine.Get())
      s.machines.push_back(GoodsSpot{StandPoint(output),
                                     static_cast<std::int32_t>(mixer->productType),
                                     static_cast<std::int32_t>(mixer->productStack.size())});
  });
  scene.ForEachObjectOfType<SalesCabinets>([&](const SalesCabinets& cabinet) {
    s.cabinets.push_back(GoodsSpot{StandPoint(cabinet), static_cast<std::int32_t>(cabinet.type),
                                   cabinet.currentNum});
  });
  scene.ForEachObjectOfType<CounterController>([&](const CounterController& counter) {
    const GameObject* area = counter.sellArea.Get();
    const StageNode* node = counter.stageNode.Get();
    s.counters.push_back(CounterSpot{
        area != nullptr ? area->transform().position() : At(counter), QueueLength(counter),
        node != nullptr && node->currentLevel >= 2, counter.isSelling});
  });
  scene.ForEachObjectOfType<MoneyArea>([&](const MoneyArea& pile) {
    s.piles.push_back(PileSpot{At(pile), pile.moneyCount});
  });
  scene.ForEachObjectOfType<TableController>([&](const TableController& table) {
    if (!table.trashStack.empty()) s.dirtyTables.push_back(StandPoint(table));
  });
  scene.ForEachObjectOfType<TrashBox>(
      [&](const TrashBox& bin) { s.trashBins.push_back(StandPoint(bin)); });
  scene.ForEachObjectOfType<StageNode>([&](const StageNode& node) {
    if (node.stageType == StageType::Cleaner && node.isUnlock) s.cleanerBought = true;
  });
  return s;
}

void ShopGuide::Update() {
  const FirstMission* first = firstMission.Get();
  const int mission = first != nullptr ? first->currentMission() : -1;
  if (mission >= 0) {
    FollowFirstTasks(mission);
    return;
  }
  sinceRefresh_ += Time::deltaTime();
  if (sinceRefresh_ < kRefreshSeconds) return;
  sinceRefresh_ = 0.0f;
  ShowGoal(ChooseGoal(ReadShop(scene())));
}

void ShopGuide::FollowFirstTasks(int mission) {
  // The first tasks have their own arrows; this guide's arrow waits for them to end.
  if (GameObject* arrow = arrow_.Get()) scene().Destroy(arrow);
  arrow_ = nullptr;
  goal_ = {};
  std::optional<glm::vec3> target;
  if (const MissionManager* manager = guide.Get()) {
    for (Transform* child : manager->transform().children()) {
      if (child->gameObject().isDestroying()) continue;
      // The floor under the marker, as for every later goal: the marker floats high, and
      // behind the HUD it would call for the edge arrow over a pad in plain sight.
      const glm::vec3 marker = child->position();
      target = glm::vec3(marker.x, 0.0f, marker.z);
      break;
    }
  }
  const auto index = static_cast<std::size_t>(mission);
  if (GoalPointer* p = pointer.Get())
    p->SetGoal(target, index < taskHints.size() ? std::string_view(taskHints[index]) : "");
}

void ShopGuide::ShowGoal(const ShopGoal& goal) {
  goal_ = goal;
  const bool any = goal.kind != GoalKind::None;
  GameObject* arrow = arrow_.Get();
  if (!any) {
    if (arrow != nullptr) scene().Destroy(arrow);
    arrow_ = nullptr;
  } else {
    const glm::vec3 over(goal.position.x, MissionManager::kArrowHeight, goal.position.z);
    MissionManager* manager = guide.Get();
    if (arrow == nullptr && manager != nullptr && manager->tableArrow) {
      arrow_ = scene().Instantiate(*manager->tableArrow, over, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                   &manager->transform());
    } else if (arrow != nullptr) {
      arrow->transform().SetPosition(over);
    }
  }
  if (GoalPointer* p = pointer.Get())
    p->SetGoal(any ? std::optional<glm::vec3>(goal.position) : std::nullopt, GoalHint(goal.kind));
}

}  // namespace sweetshop
