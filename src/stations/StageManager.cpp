/*
 * Answers the stations' questions by searching the scene afresh on each call, so the replies
 * follow the nodes' current flags. Tables are the exception: they are cached in a list that is
 * rebuilt after each refresh of the pads and read when a customer needs a chair. Separately, a
 * game-time timer picks pads for the advert offer and hands them to a routine that switches them
 * one after the other.
 */
#include "stations/StageManager.h"

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "shop/TableController.h"
#include "state/GameStats.h"
#include "stations/Area.h"
#include "stations/StageNode.h"

namespace sweetshop {

void StageManager::Awake() {
  instance = this;
}

void StageManager::Start() {
  adsTimer = 0.0f;
}

void StageManager::Update() {
  // While offers are off the timer keeps its value, so the wait resumes from there when they are
  // switched on.
  if (!canShowAreaAds) return;
  adsTimer += scene().clock().deltaTime;
  if (adsTimer >= maxAdsTime) {
    adsTimer = 0.0f;
    FindAndSetAdsUnlockArea();
  }
}

bool StageManager::IsShowArea(const StageNode& thisNode) const {
  if (thisNode.preType == thisNode.stageType) return true;
  for (StageNode* node : scene().FindObjectsOfType<StageNode>()) {
    if (node->stageType == thisNode.preType && node->isUnlock) return true;
  }
  return false;
}

bool StageManager::IsUnlockCounter() const {
  return IsUnlockStage(StageType::Counter_01);
}

bool StageManager::IsUnlockStage(StageType type) const {
  for (StageNode* node : scene().FindObjectsOfType<StageNode>()) {
    if (node->stageType == type) return node->isUnlock;
  }
  return false;
}

void StageManager::RefreshStageArea() {
  for (StageNode* node : scene().FindObjectsOfType<StageNode>()) node->RefreshArea();
  UpdateTableList();
  if (StationsLeft(scene()).empty()) GameStats::LevelCompleted();
}

std::vector<StageType> StageManager::StationsLeft(const Scene& scene) {
  std::vector<StageType> left;
  // Inactive nodes count too: a station whose object is still hidden must keep the level from
  // being reported as completed.
  for (const StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
    if (node->currentLevel != 0 || node->nodeLevels.empty() || node->nodeLevels[0].needMoney == -1)
      continue;
    left.push_back(node->stageType);
  }
  return left;
}

void StageManager::UpdateTableList() {
  tables.clear();
  for (TableController* table : scene().FindObjectsOfType<TableController>())
    tables.emplace_back(table);
}

GameObject* StageManager::GetChair() {
  // A table that has begun filling is finished before another is opened.
  std::vector<TableController*> available;
  for (const Ref<TableController>& ref : tables) {
    TableController* table = ref.Get();
    // The list is a snapshot, so a table destroyed since the last rebuild reads as null here.
    if (table == nullptr || !table->isAvailable) continue;
    if (table->customerNum != 0) return table->GetChair();
    available.push_back(table);
  }
  if (available.empty()) return nullptr;
  const std::int32_t pick = Random::Global().Range(0, static_cast<std::int32_t>(available.size()));
  return available[static_cast<std::size_t>(pick)]->GetChair();
}

void StageManager::FindAndSetAdsUnlockArea() {
  std::int32_t best = 0;
  std::int32_t second = 0;
  Area* bestArea = nullptr;
  Area* secondArea = nullptr;
  for (Area* area : scene().FindObjectsOfType<Area>()) {
    StageNode* node = area->stageNode.Get();
    if (node == nullptr) continue;
    const std::int32_t price = node->currentMoney;
    // Since second starts at 0, this also drops free, fully bought and advert-only pads (price 0
    // or -1). Prices 100, 300, 200 in turn give best/second of 100/0, 300/100, 300/200. Of pads
    // with equal prices, the first two found win.
    if (price <= second || node->spentMoney != 0 || node->nodeLevels.size() < 2) continue;
    if (price > best) {
      second = best;
      secondArea = bestArea;
      best = price;
      bestArea = area;
    } else {
      second = price;
      secondArea = area;
    }
  }
  if (secondArea != nullptr) {
    StartRoutine("ChangeAreaAdsAnim", ChangeAreaAdsAnim(bestArea, secondArea));
  } else if (bestArea != nullptr) {
    StartRoutine("ChangeAreaAdsAnim", ChangeAreaAdsAnim(bestArea));
  }
}

Routine StageManager::ChangeAreaAdsAnim(Ref<Area> area, Ref<Area> areaNext) {
  co_await ChangeAreaAdsAnim(area);
  co_await ChangeAreaAdsAnim(areaNext);
}

Routine StageManager::ChangeAreaAdsAnim(Ref<Area> area) {
  co_await AdsAreaAnim(area);
}

// The wait comes after the switch, which is what delays the second pad of a pair. Refs are passed
// because a pad may be destroyed during that wait.
Routine StageManager::AdsAreaAnim(Ref<Area> area) {
  if (Area* pad = area.Get()) pad->StartRandomAdsUnlock();
  co_await Seconds(kOfferStagger);
}

}  // namespace sweetshop
