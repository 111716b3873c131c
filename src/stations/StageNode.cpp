#include "stations/StageNode.h"

#include <cassert>
#include <cstddef>

#include "engine/core/Log.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/Money.h"
#include "stations/Area.h"
#include "stations/INodeBase.h"
#include "stations/StageManager.h"
#include "stations/UIManager.h"

namespace sweetshop {

namespace {

// A level or amount from the save file that cannot be negative.
std::int32_t NonNegative(std::int32_t value, StageType type, const char* what) {
  if (value >= 0) return value;
  Log::Warning("stations: {} of the saved {} is {}; using 0", what, EnumName(type), value);
  return 0;
}

}  // namespace

Area* StageNode::PadOf(const Ref<GameObject>& pad) {
  return pad ? pad->GetComponent<Area>() : nullptr;
}

void StageNode::ShowPad(const Ref<GameObject>& pad, bool visible) {
  if (pad) pad->SetActive(visible);
}

std::int32_t StageNode::NextLevelPrice() const {
  if (currentLevel < 0 || static_cast<std::size_t>(currentLevel) >= nodeLevels.size()) return 0;
  const std::int32_t price = nodeLevels[static_cast<std::size_t>(currentLevel)].needMoney;
  return price < 0 ? -1 : price;
}

bool StageNode::NextLevelIsAdvertOnly() const {
  return currentLevel >= 0 && static_cast<std::size_t>(currentLevel) < nodeLevels.size() &&
         nodeLevels[static_cast<std::size_t>(currentLevel)].needMoney < 0;
}

bool StageNode::UpgradePadWanted() const {
  StageManager* manager = StageManager::instance.Get();
  return maxLevel >= 2 && currentLevel >= 1 && currentLevel < maxLevel && manager != nullptr &&
         manager->IsUnlockCounter() && manager->IsUnlockStage(upgradePreType);
}

INodeBase* StageNode::child() const {
  return dynamic_cast<INodeBase*>(childComponent.Get());
}

void StageNode::Init(std::int32_t level, std::int32_t speed, std::int32_t capacity,
                     std::int32_t money) {
  // Hide both pads; the rest decides which come back.
  ShowPad(area, false);
  ShowPad(upgradeArea, false);

  currentSpeedLevel = NonNegative(speed, stageType, "the speed level");
  currentCapacityLevel = NonNegative(capacity, stageType, "the capacity level");
  currentLevel = NonNegative(level, stageType, "the level");
  spentMoney = NonNegative(money, stageType, "the money paid");

  maxLevel = static_cast<std::int32_t>(nodeLevels.size());
  maxCapticalLevel = static_cast<std::int32_t>(capacityLevel.size());
  maxSpeedLevel = static_cast<std::int32_t>(speedLevel.size());

  // The pad's price comes from the level list alone; the speed and capacity lists price the
  // upgrade panel's steps, never a pad.
  if (currentLevel < maxLevel) currentMoney = NextLevelPrice();

  // Unlock pad.
  StageManager* manager = StageManager::instance.Get();
  if (!isShowArea) isShowArea = manager != nullptr && manager->IsShowArea(*this);
  if (currentLevel >= 1) isShowArea = false;
  ShowPad(area, isShowArea);
  if (isShowArea) {
    if (Area* pad = PadOf(area)) pad->SetSlide();
  }

  // Upgrade pad.
  if (UpgradePadWanted()) {
    ShowPad(upgradeArea, true);
    if (Area* pad = PadOf(upgradeArea)) {
      if (currentMoney == -1) pad->SetAdsUnlock();
      pad->SetSlide();
    }
  }

  isUnlock = currentLevel != 0;
  if (currentLevel != 0) UnlockStage();
}

void StageNode::UnlockStage() {
  isUnlock = true;
  SWEETSHOP_GUARD(currentLevel != 0 && currentLevel <= maxLevel, Error,
                  "解锁错误，解锁时当前等级不能大于最大等级,且不能为0");
  for (std::int32_t i = 0; i < currentLevel; ++i) {
    // Activation runs the creation hooks of the level's components, which may attach to this
    // node (Set) and so see the levels it holds now.
    if (const Ref<GameObject>& stage = nodeLevels[static_cast<std::size_t>(i)].posStage)
      stage->SetActive(true);
  }
}

void StageNode::AreaUnlock() {
  currentLevel = SaturatingAdd(currentLevel, 1);
  spentMoney = 0;
  currentMoney = currentLevel < maxLevel ? NextLevelPrice() : 0;
  GameStats::StationBought(stageType, currentLevel);
  UnlockStage();
  if (INodeBase* component = child()) component->LevelUp(currentLevel);
  if (StageManager* manager = StageManager::instance.Get()) manager->RefreshStageArea();
  // The station's panel row unlocks now, not at the next step bought there.
  if (UIManager* panel = UIManager::instance.Get()) panel->InitializeLevelUp();
  // Every purchase is written at once, the first one too: left to the next money change, a
  // first station bought with the last coin was lost when the game stopped. And it waits for
  // the disk: a power cut must not take a purchase back.
  if (GameManager* game = GameManager::instance.Get()) game->SaveGameData(Flush::ContentAndName);
}

void StageNode::SpeedLevelUp() {
  currentSpeedLevel = SaturatingAdd(currentSpeedLevel, 1);
  if (INodeBase* component = child()) component->SpeedLevelUp(currentSpeedLevel);
  if (GameManager* game = GameManager::instance.Get()) game->SaveGameData(Flush::ContentAndName);
}

void StageNode::CapticalLevelUp() {
  currentCapacityLevel = SaturatingAdd(currentCapacityLevel, 1);
  if (INodeBase* component = child()) component->CapticalLevelUp(currentCapacityLevel);
  if (GameManager* game = GameManager::instance.Get()) game->SaveGameData(Flush::ContentAndName);
}

void StageNode::RefreshArea() {
  StageManager* manager = StageManager::instance.Get();
  isShowArea = manager != nullptr && manager->IsShowArea(*this) && currentLevel < 1;
  ShowPad(area, isShowArea);
  if (isShowArea) {
    if (Area* pad = PadOf(area)) pad->SetSlide();
  }

  if (!upgradeArea) return;
  if (UpgradePadWanted()) {
    ShowPad(upgradeArea, true);
    if (Area* pad = PadOf(upgradeArea)) {
      pad->SetSlide();
      if (currentMoney == -1) pad->SetAdsUnlock();
    }
  } else {
    ShowPad(upgradeArea, false);
  }
}

void StageNode::Set(INodeBase* nodeBase) {
  if (nodeBase == nullptr) {
    childComponent.Reset();
    return;
  }
  auto* component = dynamic_cast<Component*>(nodeBase);
  assert(component != nullptr && "a station's INodeBase must be a Component");
  childComponent = component;
  nodeBase->LevelUp(currentLevel);
  nodeBase->CapticalLevelUp(currentCapacityLevel);
  nodeBase->SpeedLevelUp(currentSpeedLevel);
}

}  // namespace sweetshop
