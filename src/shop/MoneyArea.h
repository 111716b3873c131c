#pragma once
// MoneyArea: the pile of money notes a payment leaves on the floor (beside each checkout
// counter, at each dining table). One note stands for one unit of money.
//
// Value. `moneyCount` is the pile's value in money units, a 32-bit count that saturates at
// INT32_MAX instead of wrapping. It is kept in the preferences store under `moneyKey` after
// every change, so uncollected money survives a restart; at start the pile is rebuilt from
// the stored value (or `startMoneyCount` when nothing is stored).
//
// Notes. GenerateMoney lays notes out from `moneyPos` in lines and layers (the pile grid,
// see GenerateMoney). At most `maxLayer` layers are drawn; beyond that the value keeps
// growing without new notes, so a pile never draws more than maxLayer x one layer's notes.
// Drawn notes are the children of `allMoney`.
//
// Collection. When a collider tagged "Player" enters the pile's trigger volume, the whole
// value goes to GameManager::AddMoney at once, the notes vanish (last first, 0.0015 s apart),
// the pile's sound plays and four notes fly to the player (MoneyFollowPlayer, visual only).
// The stored 0 and the money move as one transfer (state/Transfer.h): a crash never counts the
// value twice, and when a write fails the pile keeps its value and notes (logged).
// Money added while the player stays on the pile waits until the player comes back.
// Without a game manager the pile keeps its money (logged) rather than dropping it.
//
// A new shop. The stored values belong to the shop of the save file. When the game manager
// starts from a fresh record (no save file, or a broken one set aside) it calls
// SetAsideMoneyPileValues() (state/MoneyPileKeys.h) before any pile starts, so every pile starts at
// startMoneyCount. While saving is off (SaveData::SavingOff(): the save file is kept as found for
// the run) a pile starts at startMoneyCount too and writes nothing, so the stored values wait,
// untouched, for the save file they belong to.
//
// Main thread only.

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

#include "goods/ItemInfo.h"
#include "state/GameStats.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

class Collider;

class MoneyArea : public Component {
 public:
  // Scene-set.
  Ref<GameObject> moneyPos;          // the world position of the first note
  Ref<GameObject> moneyTemplate;     // the note template
  Ref<GameObject> allMoney;          // the parent of every drawn note
  std::int32_t startMoneyCount = 0;  // the value when nothing is stored for this pile
  std::int32_t row = 4;              // first period of the pile grid, at least 1
  std::int32_t col = 2;              // second period of the pile grid, at least 1
  float xGap = 0.36f;                // world x step between neighbouring notes of a line
  float zGap = -0.66f;               // world z step between lines
  float yGap = 0.1f;                 // world y step between layers
  std::int32_t maxLayer = 40;        // layers that are drawn
  // Run time.
  std::int32_t moneyCount = 0;   // value in money units: notes owed, drawn or not
  glm::vec3 currentPos{0.0f};    // world position of the next note to draw
  std::string moneyKey;          // preferences key, set at start
  std::int32_t layer = 0;        // the layer the next note goes to, from 0
  AssetRef<ItemInfo> itemInfo;   // the item catalogue, for prices
  Ref<AudioSource> moneySource;  // this object's sound, taken at start

  template <typename V>
  void Describe(V& v) {
    v("moneyPos", moneyPos);
    v("moneyTemplate", moneyTemplate);
    v("allMoney", allMoney);
    v("startMoneyCount", startMoneyCount);
    v("row", row);
    v("col", col);
    v("xGap", xGap);
    v("zGap", zGap);
    v("yGap", yGap);
    v("maxLayer", maxLayer);
    v("itemInfo", itemInfo);
  }

  // Seconds between two notes vanishing at collection, last child first.
  static constexpr float kVanishStep = 0.0015f;
  // Notes flying to the player at collection, and the seconds between them.
  static constexpr int kFlyingNotes = 4;
  static constexpr float kFlyingNoteStep = 0.1f;

  // Adds the catalogue price of every good in the list (in list order; saturating).
  void SetAllPrice(const std::vector<Ref<GameObject>>& itemList);
  // Adds `moneyNum` units (nothing for 0 or less) and draws their notes. For n = moneyCount +
  // 1, the unit being added, the next note position moves: along x when n is not a multiple of
  // `col` or not of `row`; to a new line (z += zGap, x back to the origin) when it is both but
  // not a multiple of col x row; to a new layer (y += yGap, x and z back) otherwise. Writes
  // the value to the preferences store, also for 0 units.
  void GenerateMoney(std::int32_t moneyNum);
  // The catalogue price of one good of that kind (0 without a catalogue).
  std::int32_t ItemPrice(ItemType type) const;
  // Plays the sound once and sends kFlyingNotes notes from the pile to `pos`, one per
  // kFlyingNoteStep seconds; ends kFlyingNoteStep after the last one.
  RoutineHandle SetMoneyFollowPlayer(GameObject* pos);

  // The key this pile's value is stored under (the parent's path with kMoneyPileKeySuffix; the
  // pile's own path when it has no parent). Two live piles that would share a key get "#2", "#3"...
  // appended in start order, so one pile never takes over another's stored value. Shops after
  // the first put "level<n>/" in front, since their scenes may reuse level 1's object paths and
  // each shop keeps its own piles.
  std::string MakeMoneyKey() const;
  // Where the pile's money counts in the run's figures: a table's, a counter's or another.
  MoneySource Source() const;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine FlyingNotes(Ref<GameObject> player);
  // Writes moneyCount under moneyKey (nothing before Start has made the key, or while the
  // stored values are kept as found).
  void SaveValue();

  // Set at start while saving is off: the stored value is neither read nor written.
  bool keepStoredValue_ = false;
};

}  // namespace sweetshop
