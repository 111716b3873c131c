/*
 * Moves goods in and out of a character's hands while keeping the handles in carryList and carry,
 * the number in carryCount and the poses under the hand in step. Taking goes through PushRoutine,
 * whose first step books the good before its jump plays. Hand-outs and Throw call DropDeadGoods
 * first, so the code after it can dereference what it finds. The trash box triggers set speed and
 * start Throw, which passes goods one by one to ThrowTrash. Routines share these fields across
 * their waits, so a value read before a wait can be stale after it.
 */
#include "goods/CarryItemCtrl.h"

#include "engine/animation/Animator.h"
#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/GameSounds.h"
#include "framework/PoolMgr.h"
#include "goods/ItemTypes.h"
#include "goods/Settings.h"
#include "goods/TrashBox.h"
#include "state/GameManager.h"
#include "state/Money.h"

#include <algorithm>

namespace sweetshop {
namespace {

constexpr float kPlayerThrowStep = 0.05f;  // seconds per good for piles of up to 10
constexpr float kPlayerThrowTotal = 0.5f;  // seconds for a whole bigger pile
// The two paces meet here: 10 goods at 0.05 s take 0.5 s, while 11 share 0.5 s at about 0.045 s
// each and 20 at 0.025 s.
constexpr std::int32_t kPlayerQuickPile = 11;
constexpr float kCleanerThrowStep = 0.5f;

// A good without a marker reads as Nothing, so an OnlyTrash throw passes over it.
ItemType KindOf(const GameObject& good) {
  const ItemTypes* marker = good.GetComponent<ItemTypes>();
  return marker ? marker->itemType : ItemType::Nothing;
}

// A good that is not in the list is no error; the list then stays as it is.
void EraseGood(std::vector<Ref<GameObject>>& list, const Ref<GameObject>& good) {
  auto it = std::find(list.begin(), list.end(), good);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// Without an anchor the pile stands on the carrier's own transform.
Transform& CarryItemCtrl::Hand() const {
  if (GameObject* anchor = hand.Get()) return anchor->transform();
  return transform();
}

void CarryItemCtrl::SetMoveType(std::int32_t count) {
  if (Animator* animator = anim.Get()) animator->SetFloat("Move Type", static_cast<float>(count));
}

// The loss is measured over both containers because carryCount covers both: 4 handles with 1 dead
// leave 3, so the count falls by 1. The surviving goods keep their heights.
void CarryItemCtrl::DropDeadGoods() {
  const auto dead = [](const Ref<GameObject>& good) { return !good; };
  const auto before = carryList.size() + carry.size();
  std::erase_if(carryList, dead);
  std::erase_if(carry, dead);
  const auto dropped = static_cast<std::int32_t>(before - carryList.size() - carry.size());
  if (dropped == 0) return;
  carryCount = std::max(0, carryCount - dropped);
  SetMoveType(carryCount);
}

// ---- Taking -----------------------------------------------------------------------------

void CarryItemCtrl::Carry(ItemType type, GameObject* good, bool useGravity) {
  if (carryCount >= MaxCount || good == nullptr) return;
  // The spacing must be set before PushRoutine, whose first step already uses it for the landing
  // height.
  distance = Settings::GetItemDistance(type);
  PushRoutine(good, useGravity);
}

bool CarryItemCtrl::Carry(ItemType type, GoodsStack& stack, bool useGravity) {
  if (carryCount >= MaxCount) return false;
  while (!stack.empty() && !stack.back()) stack.pop_back();
  // The loop above discards destroyed goods from the top of the giver's stack, so back() is alive
  // from here on. Kind and spacing change only once a good is certain.
  if (stack.empty()) return false;
  itemType = type;
  distance = Settings::GetItemDistance(type);
  GameObject* good = stack.back().Get();
  stack.pop_back();
  PushRoutine(good, useGravity);
  return true;
}

RoutineHandle CarryItemCtrl::PushRoutine(GameObject* good, bool useGravity) {
  if (good == nullptr) return {};
  return StartRoutine("PushRoutine", PushSteps(Ref<GameObject>(good), useGravity));
}

// The handle is taken by value so that the routine owns a copy across the wait. The plain
// reference stays inside the inner block, since the good may be destroyed before the jump ends.
Routine CarryItemCtrl::PushSteps(Ref<GameObject> good, bool useGravity) {
  {
    GameObject& item = *good;  // alive: the first step runs inside PushRoutine
    if (useGravity) {
      // Goods that fell under gravity stop being pushed about by the pile.
      if (Rigidbody* body = item.GetComponent<Rigidbody>()) body->isKinematic = true;
      if (Collider* shape = item.GetComponent<Collider>()) shape->isTrigger = true;
    }
    // Listing and counting happen before the first wait, so another Carry in the same frame
    // already sees this good in its capacity test.
    carryList.push_back(good);
    if (isPlayer) GameSounds::Play(GameSounds::kPickUp);
    item.transform().SetParent(&Hand(), true);
    // The height uses the count before this good: with 2 held and a spacing of 0.45 it lands at
    // 0.9, and the count becomes 3.
    const std::int32_t n = carryCount;
    carryCount = n + 1;
    SetMoveType(carryCount);
    // A tween left from the good's previous place would otherwise go on moving it against the new
    // jump.
    Tweens::Kill(item);
    Tweens::DOLocalJump(item.transform(), glm::vec3(0.0f, distance * static_cast<float>(n), 0.0f),
                        kJumpPower, kJumpCount, kJumpDuration);
  }
  co_await Seconds(kJumpDuration);
  // A good handed out during its jump belongs to its receiver now; leave it alone.
  GameObject* landed = good.Get();
  if (landed != nullptr && std::find(carryList.begin(), carryList.end(), good) != carryList.end()) {
    landed->transform().SetRotation(transform().rotation());
  }
}

void CarryItemCtrl::PlaceAtOnce(GameObject& good) {
  good.transform().SetParent(&Hand(), true);
  // The slot comes from carryCount, not from the size of one container, so goods in carry and
  // carryList share one run of heights.
  const std::int32_t n = carryCount;
  carryCount = n + 1;
  good.transform().SetLocalPosition(glm::vec3(0.0f, distance * static_cast<float>(n), 0.0f));
  good.transform().SetRotation(transform().rotation());
  SetMoveType(carryCount);
}

void CarryItemCtrl::Push(GameObject* good) {
  if (good == nullptr) return;
  carry.emplace_back(good);
  PlaceAtOnce(*good);
}

void CarryItemCtrl::IntoList(GameObject* good) {
  if (good == nullptr) return;
  carryList.emplace_back(good);
  // The spacing must be known before PlaceAtOnce multiplies it by the slot.
  distance = Settings::GetItemDistance(KindOf(*good));
  PlaceAtOnce(*good);
}

GameObject* CarryItemCtrl::Pop() {
  DropDeadGoods();
  if (carry.empty()) return nullptr;
  GameObject* top = carry.back().Get();
  carry.pop_back();
  carryCount = std::max(0, carryCount - 1);
  // The kind is cleared only when both containers count as empty; GetLastItem leaves it alone.
  if (carryCount == 0) itemType = ItemType::Nothing;
  SetMoveType(carryCount);
  return top;
}

// ---- Handing out --------------------------------------------------------------------------

GameObject* CarryItemCtrl::GiveItem(ItemType type) {
  DropDeadGoods();
  // The test runs before the decrement, so the unsigned index goes from the top down to 0 and an
  // empty list is never entered.
  for (std::size_t i = carryList.size(); i-- > 0;) {
    GameObject* good = carryList[i].Get();
    if (KindOf(*good) != type) continue;
    carryCount = std::max(0, carryCount - 1);
    carryList.erase(carryList.begin() + static_cast<std::ptrdiff_t>(i));
    // A good taken from the middle leaves a gap. In a pile A, A, B a request for A takes index 1,
    // and B moves down from index 2 to 1.
    ResetPosition(0);
    SetMoveType(carryCount);
    return good;
  }
  SetMoveType(carryCount);
  return nullptr;
}

GameObject* CarryItemCtrl::GetLastItem() {
  DropDeadGoods();
  if (carryList.empty()) {
    SetMoveType(carryCount);
    return nullptr;
  }
  // Nothing is laid out again here, because taking the top leaves no gap.
  GameObject* top = carryList.back().Get();
  carryList.pop_back();
  carryCount = std::max(0, carryCount - 1);
  SetMoveType(carryCount);
  return top;
}

// Only the height is rewritten; x and z stay as they are. As a side effect distance ends at the
// spacing of the last good laid out, which a following Push then uses.
void CarryItemCtrl::ResetPosition(int /*index*/) {
  Transform& anchor = Hand();
  const float handHeight = anchor.position().y;
  for (std::size_t i = 0; i < carryList.size(); ++i) {
    GameObject* good = carryList[i].Get();
    // A destroyed good still uses up its index, so the goods above it keep their slots.
    if (good == nullptr) continue;
    good->transform().SetParent(&anchor, true);
    distance = Settings::GetItemDistance(KindOf(*good));
    const glm::vec3 at = good->transform().position();
    good->transform().SetPosition(
        glm::vec3(at.x, handHeight + distance * static_cast<float>(i), at.z));
  }
}

// ---- Capacity -------------------------------------------------------------------------------

void CarryItemCtrl::UpdateMax() {
  if (isPlayer) {
    std::int32_t level = 0;
    if (GameManager* manager = GameManager::instance.Get()) level = manager->playerCapacityLevel;
    // Level -1 would give 3 x -1 + 2 = -1, a capacity at which every Carry is refused.
    if (level < 0) {
      Log::Warning("goods: player capacity level {} is below 0; using 0", level);
      level = 0;
    }
    // Level 3 gives 11, and with the reward 11 x 18 / 10 = 19. The 64-bit type keeps a very high
    // level from overflowing before the result is saturated.
    const std::int64_t base = 3 * static_cast<std::int64_t>(level) + 2;
    // x 1.8 floored, exactly (a float product floors to the same value at every level).
    max = SaturateToInt32(isRewardCaPlayerCapacity ? base * 18 / 10 : base);
  }
  // Carriers other than the player arrive here with max unchanged.
  if (MaxCount != trashMax) MaxCount = max;
}

// ---- Trash boxes ----------------------------------------------------------------------------

bool CarryItemCtrl::BoxTypeOf(Collider& other, TranshBoxType& type) {
  if (const TrashBox* box = other.GetComponentInParent<TrashBox>()) {
    type = box->transhBoxType;
    return true;
  }
  // OnTriggerStay asks on every physics step, so without this flag one badly set up box would
  // flood the log.
  if (!warnedNoBox_) {
    warnedNoBox_ = true;
    Log::Warning("goods: '{}' is tagged TrashBox but has no TrashBox component; ignored",
                 other.gameObject().Path());
  }
  return false;
}

void CarryItemCtrl::OnTriggerEnter(Collider& other) {
  if (!isPlayer || !other.CompareTag("TrashBox") || carryCount < 1) return;
  TranshBoxType type{};
  if (!BoxTypeOf(other, type)) return;
  // Up to 10 goods leave at a steady pace; a bigger pile leaves in the same half second.
  speed = carryCount >= kPlayerQuickPile ? kPlayerThrowTotal / static_cast<float>(carryCount)
                                         : kPlayerThrowStep;
  Throw(&other.gameObject(), type);
}

void CarryItemCtrl::OnTriggerStay(Collider& other) {
  if (isPlayer || !other.CompareTag("TrashBox") || !gameObject().CompareTag("Cleaner")) return;
  TranshBoxType type{};
  if (!BoxTypeOf(other, type)) return;
  // A new throw on every physics step: each one sends one good in its first step.
  speed = kCleanerThrowStep;
  Throw(&other.gameObject(), type);
}

RoutineHandle CarryItemCtrl::Throw(GameObject* trashBox, TranshBoxType boxType) {
  return StartRoutine("Throw", ThrowSteps(Ref<GameObject>(trashBox), boxType));
}

Routine CarryItemCtrl::ThrowSteps(Ref<GameObject> trashBox, TranshBoxType boxType) {
  DropDeadGoods();
  if (boxType == TranshBoxType::AllItem) {
    // Everything goes, from the top; the count drops only when the pile is empty.
    while (!carryList.empty()) {
      GameObject* top = carryList.back().Get();
      // Goods can be destroyed while the loop waits, so each one is tested again after
      // DropDeadGoods has run.
      if (top == nullptr) {
        carryList.pop_back();
        continue;
      }
      // The first step of ThrowTrash takes the good off carryList at once; the loop relies on this
      // to move on to the next one.
      ThrowTrash(trashBox.Get(), top, boxType);
      co_await Seconds(speed);
    }
    itemType = ItemType::Nothing;
    carryCount = 0;
    SetMoveType(0);
  } else if (boxType == TranshBoxType::OnlyTrash) {
    // Only trash goes, lowest first; the goods above it keep their heights.
    std::size_t i = 0;
    while (i < carryList.size()) {
      GameObject* good = carryList[i].Get();
      if (good == nullptr || KindOf(*good) != ItemType::Trash) {
        ++i;
        continue;
      }
      // The index stays put after a throw because the next good slides into it. With trash, other,
      // trash, index 0 is thrown, the other good is then skipped at 0, and the last is thrown at
      // 1.
      ThrowTrash(trashBox.Get(), good, boxType);
      co_await Seconds(speed);
      // The count follows one wait behind the list here.
      carryCount = std::max(0, carryCount - 1);
      SetMoveType(carryCount);
    }
  }
}

RoutineHandle CarryItemCtrl::ThrowTrash(GameObject* trashBox, GameObject* good,
                                        TranshBoxType /*boxType*/) {
  if (good == nullptr) return {};
  return StartRoutine("ThrowTrash",
                      ThrowTrashSteps(Ref<GameObject>(trashBox), Ref<GameObject>(good)));
}

Routine CarryItemCtrl::ThrowTrashSteps(Ref<GameObject> trashBox, Ref<GameObject> good) {
  {
    GameObject& item = *good;  // alive: the first step runs inside ThrowTrash
    if (Collider* shape = item.GetComponentInChildren<Collider>(true)) shape->SetEnabled(false);
    EraseGood(carryList, good);
    // Detaching comes before the jump: with no parent, local and world positions are the same, so
    // the box's world position can serve as the local target.
    item.transform().SetParent(nullptr, true);
    // If the box is gone, the good jumps on the spot.
    const glm::vec3 target =
        trashBox ? trashBox->transform().position() : item.transform().position();
    Tweens::DOLocalJump(item.transform(), target, kJumpPower, kJumpCount, kJumpDuration);
    // Scheduled on the good itself, so it goes even if the carrier is destroyed meanwhile.
    scene().Destroy(&item, kJumpDuration);
  }
  co_await Seconds(kJumpDuration);
}

RoutineHandle CarryItemCtrl::ThrowTrashStack(GameObject* trashBox) {
  DropDeadGoods();
  // The first step of the routine calls back() without a test, so an empty container must be
  // turned away here.
  if (carry.empty()) return {};
  return StartRoutine("ThrowTrashStack", ThrowTrashStackSteps(Ref<GameObject>(trashBox)));
}

Routine CarryItemCtrl::ThrowTrashStackSteps(Ref<GameObject> trashBox) {
  // The handle is copied before the pop and kept through the flight, so the landing step can tell
  // whether the good still exists.
  Ref<GameObject> good = carry.back();
  carry.pop_back();
  {
    GameObject& item = *good;  // alive: dead goods were dropped before this step
    item.transform().SetParent(nullptr, true);
    const glm::vec3 target =
        trashBox ? trashBox->transform().position() : item.transform().position();
    Tweens::DOLocalJump(item.transform(), target, kJumpPower, kJumpCount, kJumpDuration);
  }
  co_await Seconds(kJumpDuration);
  if (GameObject* landed = good.Get()) PoolMgr::GetInstance().PushObj(landed->name(), landed);
}

}  // namespace sweetshop
