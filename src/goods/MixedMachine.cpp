/*
 * Turns raw goods into products on a repeating timer. OnTriggerStay and TakeRaw fill the input
 * piles; Produce lets CanCreat check and consume one set, then ProductItem stacks the result,
 * which GiveProduct hands out. SpeedLevelUp starts that timer. The piles hold Refs that go null
 * when a good is destroyed, so a pile is purged before its size is used.
 */
#include "goods/MixedMachine.h"

#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Input.h"
#include "framework/GameSounds.h"
#include "goods/MachineLevels.h"
#include "goods/Settings.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "state/GameStats.h"

namespace sweetshop {
namespace {

void DropDestroyed(GoodsStack& stack) {
  std::erase_if(stack, [](const Ref<GameObject>& good) { return !good; });
}

}  // namespace

void MixedMachine::Awake() {
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
  } else {
    Log::Warning("goods: mixing machine '{}' has no stageNode; producing at level 0",
                 gameObject().Path());
    // With no node to set the levels, the capacity and the production clock must be set up here.
    CapticalLevelUp(0);
    SpeedLevelUp(0);
  }
  GameObject* holder = aiTargetTransform.Get();
  AITargetTransform* source = holder ? holder->GetComponent<AITargetTransform>() : nullptr;
  if (source != nullptr) {
    aiTargetInfo = source->Info();
  } else {
    Log::Warning("goods: mixing machine '{}' has no AITargetTransform; staff will not come",
                 gameObject().Path());
  }
}

void MixedMachine::Start() {
  needCount = static_cast<std::int32_t>(rawsInfos.size());
}

// The extra attempt goes through the same checks and consumes raw goods like a timed one; the
// production clock is not reset.
void MixedMachine::Update() {
  // A debug key: one extra production attempt per release.
  if (Input::GetKeyUp(Key::Escape) && CanCreat()) ProductItem();
}

void MixedMachine::LevelUp(int /*level*/) {}

void MixedMachine::CapticalLevelUp(int level) {
  // The result replaces the scene-set values of both limits. With maxCount 5 and a step of 2,
  // level 3 gives 5 + 2 x 3 = 11 for each input and for the output.
  const std::int32_t capacity = MachineCapacityAt(maxCount, maxCountLevelIncrease, level);
  maxRawNum = capacity;
  maxProductNum = capacity;
}

void MixedMachine::SpeedLevelUp(int level) {
  // Cancelling first keeps a second clock from running beside the new one. The next product then
  // comes one full interval after the change: speed 3 with an increase of -0.5 gives 2 s at level
  // 2.
  CancelInvoke("Produce");
  currentSpeed = MachineIntervalAt(speed, speedIncrease, level, kMinInterval, gameObject().Path());
  InvokeRepeating("Produce", currentSpeed, currentSpeed, [this] { Produce(); });
}

void MixedMachine::Produce() {
  if (CanCreat()) ProductItem();
}

// Not a pure query: a true result has already destroyed the raw goods, so each one must be
// followed by a single ProductItem call.
bool MixedMachine::CanCreat() {
  DropDestroyed(productStack);
  if (static_cast<std::int64_t>(productStack.size()) >= maxProductNum) {
    StaffManager* manager = StaffManager::instance.Get();
    if (manager != nullptr && aiTargetInfo.aiTarget) manager->AddAITarget(aiTargetInfo);
    return false;
  }
  // Clamping at 0 first stops a negative needCount from becoming a huge unsigned number.
  const std::size_t inputs =
      std::min(rawsInfos.size(), static_cast<std::size_t>(std::max(needCount, 0)));
  std::int32_t ready = 0;
  for (std::size_t i = 0; i < inputs; ++i) {
    DropDestroyed(rawsInfos[i].itemStack);
    if (!rawsInfos[i].itemStack.empty()) ++ready;
  }
  // Three inputs holding 2, 0 and 4 goods give ready = 2, which is below 3, so all six goods stay.
  if (ready < needCount) return false;
  // The whole set is checked before any of it is consumed.
  for (std::size_t i = 0; i < inputs; ++i) UseRaw(static_cast<int>(i));
  return true;
}

void MixedMachine::UseRaw(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= rawsInfos.size()) return;
  GoodsStack& stack = rawsInfos[static_cast<std::size_t>(index)].itemStack;
  DropDestroyed(stack);
  if (stack.empty()) return;
  GameObject* good = stack.back().Get();
  stack.pop_back();
  scene().Destroy(good);
}

GameObject* MixedMachine::ProductItem() {
  GameObject* original = product.Get();
  GameObject* base = productPos.Get();
  SWEETSHOP_GUARD_V(original != nullptr && base != nullptr, nullptr, Warning,
                    "goods: mixing machine '{}' lacks product or productPos", gameObject().Path());
  DropDestroyed(productStack);
  GameObject* made = scene().Instantiate(*original, &base->transform());
  if (made == nullptr) return nullptr;
  // Measured before the new product joins the pile: with 4 goods and a spacing of 0.25 it rises
  // 1.0 above its spawn position.
  const float rise =
      Settings::GetItemDistance(productType) * static_cast<float>(productStack.size());
  made->transform().SetPosition(made->transform().position() + glm::vec3(0.0f, rise, 0.0f));
  productStack.emplace_back(made);
  ++GameStats::Current().goodsMade;
  // Equality holds for the product that fills the pile, so the sound is not repeated by ticks that
  // find it already full.
  if (static_cast<std::int64_t>(productStack.size()) == maxProductNum)
    GameSounds::Play(GameSounds::kFull);
  return made;
}

bool MixedMachine::GiveProduct(CarryItemCtrl& carrier) {
  DropDestroyed(productStack);
  // Both tests come before the pop, so a refused hand-over leaves the pile as it was.
  if (productStack.empty() || carrier.isMax()) return false;
  GameObject* top = productStack.back().Get();
  productStack.pop_back();
  carrier.IntoList(top);
  return true;
}

// The caller must have checked that creatPos is set and that the pile has room; TakeRaw does both.
void MixedMachine::PlaceOnInput(RawsInfo& input, GameObject& good) {
  // The good may still be in its jump onto the carrier's pile; that flight ends here.
  Tweens::Kill(good);
  if (Collider* shape = good.GetComponent<Collider>()) shape->SetEnabled(false);
  Transform& base = input.creatPos->transform();
  good.transform().SetParent(&base, false);
  const float rise =
      Settings::GetItemDistance(input.type) * static_cast<float>(input.itemStack.size());
  // The world pose is written after the parent changes, so reparenting cannot shift the good from
  // its place.
  good.transform().SetPositionAndRotation(base.position() + glm::vec3(0.0f, rise, 0.0f),
                                          base.rotation());
  input.itemStack.emplace_back(&good);
}

bool MixedMachine::TakeRaw(CarryItemCtrl& carrier) {
  for (RawsInfo& input : rawsInfos) {
    if (!input.creatPos) continue;  // an input without a base cannot hold goods
    DropDestroyed(input.itemStack);
    if (static_cast<std::int64_t>(input.itemStack.size()) >= maxRawNum) continue;
    // Asked only once this input is known to have room, because a good given up here needs a place
    // at once. On null the walk goes on to the next input.
    GameObject* good = carrier.GiveItem(input.type);
    if (good == nullptr) continue;
    PlaceOnInput(input, *good);
    if (carrier.isPlayer) GameSounds::Play(GameSounds::kPlace);
    return true;
  }
  return false;
}

void MixedMachine::OnTriggerStay(Collider& other) {
  if (other.CompareTag("Player")) {
    if (CarryItemCtrl* carrier = other.GetComponentInParent<CarryItemCtrl>()) TakeRaw(*carrier);
    return;
  }
  if (!other.CompareTag("Worker")) return;
  StaffController* worker = other.GetComponentInParent<StaffController>();
  CarryItemCtrl* carrier = worker ? worker->carryItemCtrl.Get() : nullptr;
  // TakeRaw stands last in the condition, so goods move only for a worker who has arrived, and the
  // lines below run only if one did.
  if (carrier == nullptr || !worker->canCarry || !TakeRaw(*carrier)) return;
  // Every worker that hands over its last good here is released, however many stand here.
  if (carrier->carryList.empty()) staffIsLeave = true;
  // Called for each good moved, not just the last one; staffIsLeave is already set by then.
  worker->HandedOver();
}

void MixedMachine::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Worker")) staffIsLeave = false;
}

}  // namespace sweetshop
