// The game manager's offline-earnings operations: the time since the last start, added up
// per played level in the save file, and the capped money it is worth.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/Money.h"
#include "state/SaveData.h"
#include "state/StartTime.h"
#include "state/Transfer.h"
#include "stations/UIManager.h"

namespace sweetshop {

namespace {

// Past this level the rate is far outside the 32-bit range anyway; the bound keeps the
// quadratic formulas inside 64 bits (8 x 2^48 at most).
constexpr std::int64_t kMaxRatioLevel = std::int64_t{1} << 24;

}  // namespace

float GameManager::MeasureOffLineTime(std::time_t now) {
  Prefs& prefs = Prefs::Instance();
  std::time_t last = now;
  if (prefs.HasKey(LAST_Start_TIME)) {
    const std::string text = prefs.GetString(LAST_Start_TIME);
    if (std::optional<std::time_t> parsed = ParseStartTime(text)) {
      last = *parsed;
    } else {
      // An int under the key reads as "" through GetString, and as itself whatever default
      // GetInt is given.
      const bool isInt = prefs.GetInt(LAST_Start_TIME, 0) == prefs.GetInt(LAST_Start_TIME, 1);
      const std::string held = isInt ? fmt::format("the number {}", prefs.GetInt(LAST_Start_TIME))
                                     : fmt::format("\"{}\"", text);
      Log::Warning(
          "state: \"{}\" holds {}, which is not a date and time of the form MM/dd/yyyy "
          "HH:mm:ss; "
          "counting the last start as now",
          LAST_Start_TIME, held);
    }
  }
  const float seconds = static_cast<float>(std::difftime(now, last));
  Log::Info("Offline Time: {}", seconds);
  return seconds;
}

float GameManager::GetOffLineTime() {
  const std::time_t now = std::time(nullptr);
  const float seconds = MeasureOffLineTime(now);
  Prefs::Instance().SetString(LAST_Start_TIME, FormatStartTime(now));
  return seconds;
}

void GameManager::SaveOffLineTime() {
  // The time away goes into the save file; moving the last start on without it would lose
  // that time for good.
  if (SaveData::SavingOff()) return;
  SaveData data = SaveData::ReadSaveData();
  const std::time_t now = std::time(nullptr);
  const float span = MeasureOffLineTime(now);
  // Truncated toward zero; a span beyond the 32-bit range of seconds (68 years) saturates.
  const std::int32_t t =
      std::isfinite(span)
          ? SaturateToInt32(static_cast<std::int64_t>(std::clamp(span, -4.0e9f, 4.0e9f)))
          : 0;
  for (GameLevel* level : {&data.level1, &data.level2, &data.level3}) {
    if (level->saveNodes) level->offlineTime = SaturatingAdd(level->offlineTime, t);
  }
  // The last start moves on in the same transfer, so the span is counted once: a transfer
  // that fails leaves both as they were and the next start measures from the same time.
  Transfer("adding the time since the last start",
           {{std::string(LAST_Start_TIME), Prefs::Value(FormatStartTime(now))}}, data);
}

std::int32_t GameManager::GetLevelOffLineTime(std::int32_t levelId) {
  const SaveData data = SaveData::ReadSaveData();
  const GameLevel* level = data.Level(levelId);
  return level != nullptr ? level->offlineTime : 0;
}

void GameManager::ClearLevelOffLineTime(std::int32_t levelId) {
  SaveData data = SaveData::ReadSaveData();
  if (GameLevel* level = data.Level(levelId)) level->offlineTime = 0;
  SaveData::WriteSaveData(data);
}

void GameManager::OffLineMoneyLevelUp(std::int32_t levelId) {
  SaveData data = SaveData::ReadSaveData();
  if (GameLevel* level = data.Level(levelId))
    level->offlineMoneyLevel = SaturatingAdd(level->offlineMoneyLevel, 1);
  SaveData::WriteSaveData(data);
}

std::int32_t GameManager::GetOffLineMoneyLevel(std::int32_t levelId) {
  // Asked for every frame an upgrade panel is open; the file changes only through this run's
  // writes, so one read per write is enough.
  if (levelId < 1 || levelId > 3) return 0;
  OfflineLevelRead& last = offlineLevelRead_;
  std::filesystem::path path = SaveData::FilePath();
  if (!last.valid || last.revision != SaveData::Revision() || last.path != path) {
    const SaveData data = SaveData::ReadSaveData();
    for (std::int32_t id = 1; id <= 3; ++id)
      last.levels[static_cast<std::size_t>(id - 1)] = data.Level(id)->offlineMoneyLevel;
    last.revision = SaveData::Revision();  // after the read: setting a broken file aside counts
    last.path = std::move(path);
    last.valid = true;
  }
  return last.levels[static_cast<std::size_t>(levelId - 1)];
}

bool GameManager::HasOffLineEarnings(std::int32_t levelId) {
  return SaveData().Level(levelId) != nullptr;
}

std::int32_t GameManager::OffLineMoneyMaxFor(std::int32_t levelId, std::int32_t offlineMoneyLevel) {
  const std::int64_t l = offlineMoneyLevel;
  switch (levelId) {
    case 1:
      return SaturateToInt32(600 * l + 70);
    case 2:
      return SaturateToInt32(900 * l + 240);
    case 3:
      return SaturateToInt32(900 * l + 410);
    default:
      return 0;
  }
}

std::int32_t GameManager::OffLineMoneyRatioFor(std::int32_t levelId,
                                               std::int32_t offlineMoneyLevel) {
  const std::int64_t l =
      std::clamp<std::int64_t>(offlineMoneyLevel, -kMaxRatioLevel, kMaxRatioLevel);
  switch (levelId) {
    case 1:
      return SaturateToInt32(l * (l + 19) / 2 + 3);
    case 2:
      return SaturateToInt32(l * (4 * l + 26) / 2 + 4);
    case 3:
      return SaturateToInt32(l * (8 * l + 31) / 2 + 5);
    default:
      return 0;
  }
}

std::int32_t GameManager::GetOffLineMoneyMax(std::int32_t levelId) {
  const SaveData data = SaveData::ReadSaveData();
  const GameLevel* level = data.Level(levelId);
  return level != nullptr ? OffLineMoneyMaxFor(levelId, level->offlineMoneyLevel) : 0;
}

std::int32_t GameManager::GetOffLineMoneyRatio(std::int32_t levelId) {
  const SaveData data = SaveData::ReadSaveData();
  const GameLevel* level = data.Level(levelId);
  return level != nullptr ? OffLineMoneyRatioFor(levelId, level->offlineMoneyLevel) : 0;
}

std::int32_t GameManager::OffLineMoneyOf(std::int32_t levelId, const GameLevel& level) {
  const std::int64_t time = level.offlineTime;
  const std::int64_t ratio = OffLineMoneyRatioFor(levelId, level.offlineMoneyLevel);
  const std::int64_t money = ratio * (time / 60);  // whole minutes; fits: both are 32-bit
  const std::int64_t max = OffLineMoneyMaxFor(levelId, level.offlineMoneyLevel);
  // A clock set back (negative time) or a negative level owes nothing rather than a debt.
  return SaturateToInt32(std::max<std::int64_t>(0, money < max ? money : max));
}

std::int32_t GameManager::GetOffLineMoney(std::int32_t levelId) {
  const SaveData data = SaveData::ReadSaveData();
  const GameLevel* level = data.Level(levelId);
  return level != nullptr ? OffLineMoneyOf(levelId, *level) : 0;
}

std::int32_t GameManager::ClaimOffLineMoney(std::int32_t levelId) {
  SaveData data = GameSaveData();
  GameLevel* level = data.Level(levelId);
  const std::int32_t owed = level != nullptr ? OffLineMoneyOf(levelId, *level) : 0;
  if (owed <= 0) return 0;
  const std::int32_t before = playerMoney;
  playerMoney = SaturatingAdd(playerMoney, owed);
  data.playerMoney = playerMoney;
  level->offlineTime = 0;
  if (!SaveData::WriteSaveData(data)) {
    playerMoney = before;
    return 0;
  }
  GameStats::Earned(MoneySource::Offline, std::int64_t{playerMoney} - before);
  if (UIManager* panel = UIManager::instance.Get()) panel->ChangeMoney();
  return owed;
}

}  // namespace sweetshop
