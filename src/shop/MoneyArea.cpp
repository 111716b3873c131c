/*
 * Keeps a pile of money whose value outlives the session and whose notes show it on the floor.
 * Start finds the storage key and rebuilds the pile through GenerateMoney, the same method that
 * SetAllPrice uses to add the price of goods. moneyCount is the real value; the notes are only its
 * picture and stop at maxLayer. When the player touches the pile, OnTriggerEnter moves the value
 * to the game manager first and clears the pile only if that succeeded. The vanishing and flying
 * notes that follow carry no value.
 */
#include "shop/MoneyArea.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "goods/ItemTypes.h"
#include "shop/CounterController.h"
#include "shop/MoneyFollowPlayer.h"
#include "shop/TableController.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/MoneyPileKeys.h"
#include "state/SaveData.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace sweetshop {
namespace {

// Notes lie across the pile: turned a quarter about the vertical axis.
glm::quat NoteRotation() {
  return glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

// The table is looked for first, so a pile with both a table and a counter above it counts as
// table income.
MoneySource MoneyArea::Source() const {
  if (GetComponentInParent<TableController>() != nullptr) return MoneySource::Tables;
  if (GetComponentInParent<CounterController>() != nullptr) return MoneySource::Counters;
  return MoneySource::Other;
}

std::string MoneyArea::MakeMoneyKey() const {
  const Transform* parent = transform().parent();
  std::string base = (parent ? parent->gameObject().Path() : gameObject().Path()) +
                     std::string(kMoneyPileKeySuffix);
  // The prefix keeps equal object paths in different levels from sharing one value. In level 3 the
  // key starts with "level3/"; in level 1, or without a game manager, it has no prefix.
  if (const GameManager* game = GameManager::instance.Get();
      game != nullptr && game->currentLevel > 1)
    base = fmt::format("level{}/{}", game->currentLevel, base);
  // Piles that started before this one already hold their keys.
  auto taken = [&](const std::string& key) {
    for (const MoneyArea* other : scene().FindObjectsOfType<MoneyArea>(true)) {
      if (other != this && other->moneyKey == key) return true;
    }
    return false;
  };
  if (!taken(base)) return base;
  // The second pile with the same base gets "#2" and the third "#3". The number follows the order
  // in which the piles start, so changing that order swaps their stored values.
  for (int n = 2;; ++n) {
    std::string key = base + "#" + std::to_string(n);
    if (!taken(key)) {
      Log::Warning("shop: another pile already stores its value under \"{}\"; '{}' uses \"{}\"",
                   base, gameObject().Path(), key);
      return key;
    }
  }
}

void MoneyArea::Start() {
  moneySource = GetComponent<AudioSource>();
  if (row < 1 || col < 1) {
    Log::Warning(
        "shop: '{}' has a pile grid of row {} and col {}; both must be at least 1, using 1",
        gameObject().Path(), row, col);
    row = std::max(row, 1);
    col = std::max(col, 1);
  }
  currentPos = moneyPos ? moneyPos->transform().position() : transform().position();
  // The key, the position and keepStoredValue_ must all be set before GenerateMoney runs, since it
  // places notes from currentPos and ends by saving under the key.
  moneyKey = MakeMoneyKey();
  // The run plays a new shop in memory; the stored value belongs to the kept save file.
  keepStoredValue_ = SaveData::SavingOff();
  GenerateMoney(keepStoredValue_ ? startMoneyCount
                                 : Prefs::Instance().GetInt(moneyKey, startMoneyCount));
}

void MoneyArea::SaveValue() {
  // Before Start there is no key yet; Start writes the value it rebuilds.
  if (!moneyKey.empty() && !keepStoredValue_) Prefs::Instance().SetInt(moneyKey, moneyCount);
}

// Adds to the pile and does not replace it. Zero or a negative amount changes nothing but still
// saves the current value.
void MoneyArea::GenerateMoney(std::int32_t moneyNum) {
  if (moneyNum > 0) {
    const glm::vec3 origin = moneyPos ? moneyPos->transform().position() : transform().position();
    // The grid is bounded here again because a call before Start would otherwise divide by a zero
    // row or col in the tests below.
    const std::int64_t rows = std::max(row, 1);
    const std::int64_t cols = std::max(col, 1);
    GameObject* note = moneyTemplate.Get();
    GameObject* parent = allMoney.Get();
    std::int32_t remaining = moneyNum;
    // Only the drawn layers cost work; the rest of the value is added in one step below.
    while (remaining > 0 && layer < maxLayer &&
           moneyCount < std::numeric_limits<std::int32_t>::max()) {
      const std::int64_t n = static_cast<std::int64_t>(moneyCount) + 1;
      // Without a template or a parent no note is drawn, but the value and the position still
      // advance.
      if (note != nullptr && parent != nullptr) {
        scene().Instantiate(*note, currentPos, NoteRotation(), &parent->transform());
      }
      // The position is moved on for the next note. With row and col both 3, notes 1 and 2 step
      // along x, note 3 opens a new line along z, and note 9 returns to the origin one layer
      // higher.
      if (n % cols != 0 || n % rows != 0) {
        currentPos.x += xGap;
      } else if (n % (cols * rows) != 0) {
        currentPos.z += zGap;
        currentPos.x = origin.x;
      } else {
        currentPos = glm::vec3(origin.x, currentPos.y + yGap, origin.z);
        ++layer;
      }
      ++moneyCount;
      --remaining;
    }
    // With a 3 by 3 grid and a maxLayer of 2, adding 50 to an empty pile runs the loop 18 times
    // and adds the other 32 here, held at the largest 32-bit value.
    moneyCount = SaturatingAdd(moneyCount, remaining);
  }
  SaveValue();
}

void MoneyArea::SetAllPrice(const std::vector<Ref<GameObject>>& itemList) {
  std::int64_t sum = 0;
  for (const Ref<GameObject>& good : itemList) {
    const GameObject* item = good.Get();
    if (item == nullptr) continue;
    const ItemTypes* marker = item->GetComponent<ItemTypes>();
    // A good without a marker is priced as Nothing, and destroyed goods are skipped. The 64-bit
    // sum keeps a long list from overflowing before it is saturated.
    sum += ItemPrice(marker ? marker->itemType : ItemType::Nothing);
  }
  GenerateMoney(SaturateToInt32(sum));
}

std::int32_t MoneyArea::ItemPrice(ItemType type) const {
  const ItemInfo* catalogue = itemInfo.Get();
  return catalogue ? catalogue->ItemPrice(type) : 0;
}

void MoneyArea::OnTriggerEnter(Collider& other) {
  // An empty pile stops here, so walking over it plays no sound and sends out no notes.
  if (!other.CompareTag("Player") || moneyCount == 0) return;
  GameManager* manager = GameManager::instance.Get();
  if (manager == nullptr) {
    Log::Warning("shop: no game manager to take the {} of '{}'; the pile keeps it", moneyCount,
                 gameObject().Path());
    return;
  }
  // The pile's 0 and the money move together (state/Transfer.h); should they fail, the pile
  // keeps its money and notes, and the player may come back for it.
  std::vector<Prefs::Change> emptied;
  // When saving is off or there is no key, the list stays empty and the money is still handed
  // over, but no stored pile value is touched.
  if (!moneyKey.empty() && !keepStoredValue_)
    emptied.push_back({moneyKey, Prefs::Value(std::int32_t{0})});
  if (!manager->AddMoney(moneyCount, emptied,
                         fmt::format("collecting the money pile '{}'", gameObject().Path()),
                         Source())) {
    Log::Warning("shop: the {} of '{}' stays on the pile; it could not be moved into the save file",
                 moneyCount, gameObject().Path());
    return;
  }
  // No SaveValue is needed, as the stored 0 went along with AddMoney. layer and currentPos must be
  // reset with the count, or the next notes would start in mid-air or not be drawn at all.
  moneyCount = 0;
  layer = 0;
  currentPos = moneyPos ? moneyPos->transform().position() : transform().position();
  // Notes vanish last first, a moment apart, so the pile shrinks instead of blinking out.
  if (GameObject* notes = allMoney.Get()) {
    const auto children = notes->transform().children();
    std::size_t k = 0;
    for (std::size_t i = children.size(); i-- > 0; ++k) {
      // With three notes, the last goes at once, the middle one after one kVanishStep and the
      // first after two.
      scene().Destroy(&children[i]->gameObject(), static_cast<float>(k) * kVanishStep);
    }
  }
  SetMoneyFollowPlayer(&other.gameObject());
}

RoutineHandle MoneyArea::SetMoneyFollowPlayer(GameObject* pos) {
  return StartRoutine("SetMoneyFollowPlayer", FlyingNotes(Ref<GameObject>(pos)));
}

// The player is held as a Ref because the routine waits between notes and the object may be gone
// by then. The money has already been added, so stopping this routine early loses only the effect.
Routine MoneyArea::FlyingNotes(Ref<GameObject> player) {
  if (AudioSource* sound = moneySource.Get()) sound->PlayOneShot();
  for (int i = 0; i < kFlyingNotes; ++i) {
    if (GameObject* note = moneyTemplate.Get()) {
      GameObject* flying = scene().Instantiate(*note, transform().position(), NoteRotation());
      flying->AddComponent<MoneyFollowPlayer>()->target = player;
    }
    // The wait is outside the template check, so the routine lasts equally long when there is no
    // note to show.
    co_await Seconds(kFlyingNoteStep);
  }
}

}  // namespace sweetshop
