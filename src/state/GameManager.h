#pragma once
// GameManager: starts a level and owns the player's progress.
//
// Creation step: becomes `instance` and empties the object pool and the event center (so it
// runs first: listeners of the new scene register after it).
// Start: records the level under "LoadingScene", loads the save file into every station node
// (each reset to level 0, then set to its saved levels, then told to decide its pads), the
// player's levels and the item catalogue; keeps the highest level reached; adds the time
// since the last start to every played level (offline earnings).
//
// Start from a fresh record. No save file, or a broken one set aside, is a new shop: the money
// piles' stored values are set aside first (SetAsideMoneyPileValues), so the piles,
// the starting one too, start as in a new game. A save file kept as found for the run
// (SaveData::SavingOff: it could not be read, or was broken and could not be moved) gives a new
// shop in memory that writes nothing: not the save file, not the piles' values, not the last
// start time. A saved station level above the station's highest is read as the highest
// (logged at error level).
//
// Money. `playerMoney` is a signed 32-bit count; AddMoney and UseMoney saturate at its range.
// Each refreshes the upgrade panel's money label and rewrites the save file, once per call.
// Money that comes out of the preferences store (a money pile) moves with AddMoney's transfer
// form, and the time since the last start moves into the save file the same way
// (state/Transfer.h): a crash or a failed write never counts it twice or loses it. Start
// settles a transfer that the last run left cut short before it reads anything.
//
// The save file is the only copy: every operation that touches it reads it afresh, changes
// what it owns and writes it whole before returning (see SaveData.h). A save keeps the
// current level's offline-earnings members (`offlineTime`, `offlineMoneyLevel`).
//
// Durability. Each write replaces the file whole, so a kill at any moment leaves the newest
// file or the one before. What a power cut may take is set per write: a payment (AddMoney,
// UseMoney) does not wait for the disk and reaches it within kDeferredFlushSeconds; a
// purchase (a station, a step, the player's levels), a collection or the offline offer, the
// start of a level, pausing, quitting and leaving the level wait for it.
//
// Offline earnings: "lastStartTime" holds the local date and time of the last start as
// "MM/dd/yyyy HH:mm:ss"; a text that cannot be read counts as now (warning). Money owed per
// level, with L its offlineMoneyLevel and whole minutes only:
//   level 1: min(600 L + 70,  (L (L + 19) / 2 + 3) x minutes)
//   level 2: min(900 L + 240, (L (4 L + 26) / 2 + 4) x minutes)
//   level 3: min(900 L + 410, (L (8 L + 31) / 2 + 5) x minutes)
// never negative and saturated at the 32-bit range; 0 for any other level number.
//
// Main thread only; no per-frame work.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include "engine/prefs/Prefs.h"
#include "state/GameStats.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace sweetshop {

class ItemInfo;
class SaveData;
struct GameLevel;

class GameManager : public Component {
 public:
  // Before every other game component: the pool and the event center are emptied before any
  // listener of the scene registers.
  static constexpr int kExecutionOrder = -500;
  // NOLINTNEXTLINE(readability-identifier-naming): the game's own name for the key
  static constexpr std::string_view LAST_Start_TIME = "lastStartTime";
  static constexpr std::string_view kLoadingSceneKey = "LoadingScene";

  static inline Ref<GameManager> instance;

  std::int32_t currentLevel = 0;  // scene-set: the level being played; -1 plays as 1
  std::int32_t playerMoney = 0;
  std::int32_t levelCount = 0;
  std::int32_t playerMoveSpeedLevel = 0;
  std::int32_t playerCapacityLevel = 0;
  AssetRef<ItemInfo> itemInfo;  // scene-set: the item catalogue

  template <typename V>
  void Describe(V& v) {
    v("currentLevel", currentLevel);
    v("playerMoney", playerMoney);
    v("levelCount", levelCount);
    v("playerMoveSpeedLevel", playerMoveSpeedLevel);
    v("playerCapacityLevel", playerCapacityLevel);
    v("itemInfo", itemInfo);
  }

  void Awake() override;
  void Start() override;
  // Pausing, quitting and leaving the level (the manager goes with its scene) wait until every
  // write so far is on the disk.
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // Loads the save file into the station nodes and the manager.
  void ReadGameData();
  // Keeps the file's levelCount at least currentLevel (and creates the file on a first start).
  void RefreshLevelCount();
  // Writes money, player levels and every active station node into the file. False when the
  // write failed (logged). Deferred by default, as for a payment: the file is replaced at once
  // and reaches the disk within seconds; a purchase asks for Flush::ContentAndName.
  bool SaveGameData(Flush flush = Flush::Deferred);
  // The same, with `alsoChange` applied to the record before the one write, for a change that
  // must land together with the money (an upgrade and its price); durable.
  bool SaveGameData(const std::function<void(SaveData&)>& alsoChange);
  void AddMoney(std::int32_t val);
  // AddMoney together with `alongside`, changes of the preferences store (a pile set to 0), as
  // one transfer named `what`: both are made, or neither (false, logged) and the money and the
  // store are as before. `source` only sorts the gain in the run's figures (GameStats).
  bool AddMoney(std::int32_t val, const std::vector<Prefs::Change>& alongside,
                std::string_view what, MoneySource source = MoneySource::Other);
  void UseMoney(std::int32_t val);
  void RefreshUI() {}
  void DebugGetMoney();

  // Offline earnings.
  void SaveOffLineTime();
  // Seconds since the last start (and records this start as the last one).
  float GetOffLineTime();
  std::int32_t GetLevelOffLineTime(std::int32_t levelId);
  void ClearLevelOffLineTime(std::int32_t levelId);
  void OffLineMoneyLevelUp(std::int32_t levelId);
  // That level's offlineMoneyLevel; 0 for a number that selects no level record.
  std::int32_t GetOffLineMoneyLevel(std::int32_t levelId);
  // Whether the save file keeps offline earnings for that level number (1 to 3).
  static bool HasOffLineEarnings(std::int32_t levelId);
  std::int32_t GetOffLineMoneyMax(std::int32_t levelId);
  std::int32_t GetOffLineMoneyRatio(std::int32_t levelId);
  std::int32_t GetOffLineMoney(std::int32_t levelId);
  // Pays what the level's offline time is worth and clears that time, in one write of the save
  // file, so that it is paid once whatever happens. The money paid; 0 when nothing is owed or
  // the write failed (logged: the money and the time then stay as they were).
  std::int32_t ClaimOffLineMoney(std::int32_t levelId);

  // The formulas above for a given offlineMoneyLevel (no file access).
  static std::int32_t OffLineMoneyMaxFor(std::int32_t levelId, std::int32_t offlineMoneyLevel);
  static std::int32_t OffLineMoneyRatioFor(std::int32_t levelId, std::int32_t offlineMoneyLevel);
  // What `level`, the record of that level number, owes (GetOffLineMoney without the file).
  static std::int32_t OffLineMoneyOf(std::int32_t levelId, const GameLevel& level);

 private:
  // GetOffLineMoneyLevel's last read of the file: offlineMoneyLevel of levels 1 to 3.
  struct OfflineLevelRead {
    bool valid = false;
    std::uint64_t revision = 0;
    std::filesystem::path path;
    std::array<std::int32_t, 3> levels{};
  };
  OfflineLevelRead offlineLevelRead_;

  void MoneyChanged();
  // The record SaveGameData writes: the file's, with what the manager owns set from memory.
  SaveData GameSaveData();
  // The seconds since the last start, "lastStartTime" left as it is.
  float MeasureOffLineTime(std::time_t now);
};

}  // namespace sweetshop
