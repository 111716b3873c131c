/*
 * Restores a level from the save file at start and writes progress back whenever money changes or
 * a caller asks for a save. In play the members and the station nodes hold the current values;
 * GameSaveData merges them into a freshly read record, and each save goes through it, so a member
 * must be changed before saving. Payments take one of two paths: a plain change followed by
 * MoneyChanged, or a transfer that also changes the preferences store and is undone in memory if
 * it fails.
 */
#include "state/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "framework/EventCenter.h"
#include "framework/PoolMgr.h"
#include "goods/ItemInfo.h"
#include "player/PlayerController.h"
#include "state/GameStats.h"
#include "state/Money.h"
#include "state/MoneyPileKeys.h"
#include "state/SaveData.h"
#include "state/Transfer.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"

#include <vector>

namespace sweetshop {

void GameManager::Awake() {
  instance = this;
  PoolMgr::GetInstance().Clear();
  EventCenter::GetInstance().Clear();
}

void GameManager::OnApplicationPause(bool pause) {
  // Resuming (`pause` false) needs nothing, since writes are flushed on the way out.
  if (pause) MakeWritesDurable();
}

void GameManager::OnApplicationQuit() {
  MakeWritesDurable();
}

void GameManager::OnDestroy() {
  MakeWritesDurable();
}

void GameManager::Start() {
  // Before anything reads the stores: a transfer the last run left cut short.
  SettleTransfer();
  // A scene set to -1 plays as level 1 and leaves the stored loading level as it was.
  if (currentLevel == -1) {
    currentLevel = 1;
  } else {
    Prefs::Instance().SetInt(kLoadingSceneKey, currentLevel);
  }
  // Must come before LevelCompleted, which marks the visit of the level entered last.
  GameStats::LevelEntered(currentLevel);
  ReadGameData();
  // Asked after ReadGameData, so the stations already have their saved levels; a shop with nothing
  // left to buy counts as completed straight away.
  if (StageManager::StationsLeft(scene()).empty()) GameStats::LevelCompleted();
  RefreshLevelCount();
  Log::Info("====================存储位置=========" + DataDirectory().string());
  SaveOffLineTime();
}

void GameManager::ReadGameData() {
  const std::vector<StageNode*> nodes = scene().FindObjectsOfType<StageNode>();
  // Every node starts from zero, so a station without a saved record ends up at level 0 instead of
  // keeping scene values.
  for (StageNode* node : nodes) node->Init(0, 0, 0, 0);

  SaveData::Source source = SaveData::Source::File;
  const SaveData data = SaveData::ReadSaveData(&source);
  switch (source) {
    case SaveData::Source::File:
      break;
    // A fresh record is a new shop: the money piles must not keep the values of the shop that
    // is gone, or a player whose starting pile was collected would be left with nothing.
    case SaveData::Source::NoFile:
      SetAsideMoneyPileValues("there is no save file");
      break;
    case SaveData::Source::SetAside:
      SetAsideMoneyPileValues("the broken save file was set aside");
      break;
    case SaveData::Source::Kept:
      Log::Error(
          "state: this run plays a new shop that is not saved; the save file and the money "
          "piles' stored values are left as they are");
      break;
  }
  playerMoney = data.playerMoney;
  levelCount = data.levelCount;
  playerMoveSpeedLevel = data.playerMoveSpeedLevel;
  playerCapacityLevel = data.playerCapacityLevel;

  // Every node of a saved type takes its record; of two records of one type the later wins.
  if (const GameLevel* level = data.Level(currentLevel); level != nullptr && level->saveNodes) {
    for (const SaveNode& saved : *level->saveNodes) {
      for (StageNode* node : nodes) {
        if (node->stageType != saved.stageType) continue;
        // A level the station does not have would activate nothing and show no pad.
        std::int32_t stationLevel = saved.level;
        // The number of entries in nodeLevels is the highest level: with 3 entries, a saved level
        // 5 is read as 3, while 3 itself is kept.
        const std::int32_t highest =
            SaturateToInt32(static_cast<std::int64_t>(node->nodeLevels.size()));
        if (stationLevel > highest) {
          Log::Error(
              "state: the save file has {} at level {}, above its highest level {}; "
              "reading it as level {}",
              EnumName(saved.stageType), stationLevel, highest, highest);
          stationLevel = highest;
        }
        node->Init(stationLevel, saved.speedLevel, saved.capacityLevel, saved.spentMoney);
      }
    }
  }

  // Only now do all nodes know their levels, which each pad's visibility depends on.
  for (StageNode* node : nodes) node->RefreshArea();
  if (StageManager* manager = StageManager::instance.Get()) manager->UpdateTableList();
  if (PlayerController* player = PlayerController::instance.Get()) player->UpdatePlayerLevel();
  if (ItemInfo* catalogue = itemInfo.Get()) {
    catalogue->SetItemDictionary();
    catalogue->SetItemPriceDictionary();
  }
}

void GameManager::RefreshLevelCount() {
  SaveData data = SaveData::ReadSaveData();
  // Only ever raises the count: playing level 2 with 1 on file stores 2, playing level 1 with 3 on
  // file keeps 3. The write happens either way.
  if (currentLevel >= data.levelCount) data.levelCount = currentLevel;
  SaveData::WriteSaveData(data);
}

SaveData GameManager::GameSaveData() {
  // Starting from the file keeps whatever is not set below. That includes levelCount, which
  // RefreshLevelCount raises in the file but not in the member.
  SaveData data = SaveData::ReadSaveData();
  data.playerMoney = playerMoney;
  data.currentLevel = currentLevel;
  data.playerMoveSpeedLevel = playerMoveSpeedLevel;
  data.playerCapacityLevel = playerCapacityLevel;

  std::vector<SaveNode> list;
  for (const StageNode* node : scene().FindObjectsOfType<StageNode>()) {
    list.push_back(SaveNode{node->stageType, node->currentLevel, node->currentSpeedLevel,
                            node->currentCapacityLevel, node->spentMoney});
  }
  // The level's offline members stay as the file holds them.
  if (GameLevel* level = data.Level(currentLevel)) {
    level->levelId = currentLevel;
    level->saveNodes = std::move(list);
  }
  return data;
}

bool GameManager::SaveGameData(Flush flush) {
  return SaveData::WriteSaveData(GameSaveData(), flush);
}

bool GameManager::SaveGameData(const std::function<void(SaveData&)>& alsoChange) {
  SaveData data = GameSaveData();
  // Runs after the values from memory are filled in, so its changes win in this write. The members
  // do not follow: a caller that changes a value held in memory must set it there too, or the next
  // save puts the old one back.
  alsoChange(data);
  return SaveData::WriteSaveData(data, Flush::ContentAndName);
}

void GameManager::MoneyChanged() {
  if (UIManager* panel = UIManager::instance.Get()) panel->ChangeMoney();
  SaveGameData();
}

bool GameManager::AddMoney(std::int32_t val, const std::vector<Prefs::Change>& alongside,
                           std::string_view what, MoneySource source) {
  const std::int32_t before = playerMoney;
  // Raised before the transfer because GameSaveData takes the money from this member; a failed
  // transfer puts the old amount back, and neither the figures nor the label see the gain.
  playerMoney = SaturatingAdd(playerMoney, val);
  if (!Transfer(what, alongside, GameSaveData())) {
    playerMoney = before;
    return false;
  }
  // Counts what really arrived, not `val`: at 2147483600, adding 100 stops at 2147483647 and earns
  // 47. Widening to 64 bits first keeps the subtraction from overflowing.
  GameStats::Earned(source, std::int64_t{playerMoney} - before);
  if (UIManager* panel = UIManager::instance.Get()) panel->ChangeMoney();
  return true;
}

void GameManager::AddMoney(std::int32_t val) {
  const std::int32_t before = playerMoney;
  playerMoney = SaturatingAdd(playerMoney, val);
  GameStats::Earned(MoneySource::Other, std::int64_t{playerMoney} - before);
  MoneyChanged();
}

void GameManager::UseMoney(std::int32_t val) {
  const std::int32_t before = playerMoney;
  playerMoney = SaturatingSub(playerMoney, val);
  // The difference is taken after saturation, so the figure matches what left the balance; paying
  // 30 out of 100 adds 30.
  GameStats::Current().moneySpent += std::int64_t{before} - playerMoney;
  MoneyChanged();
}

void GameManager::DebugGetMoney() {
  AddMoney(5000);
}

}  // namespace sweetshop
