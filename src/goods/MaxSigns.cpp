/*
 * Marks and sweeps the signs once per frame in LateUpdate: the signs are first unmarked, then Want
 * marks and places one for each full output or full player pile, and those left unmarked are
 * hidden. Watched objects are held by Ref and tested for null at each use, since they can
 * disappear between two rescans.
 */
#include "goods/MaxSigns.h"

#include "engine/animation/Tween.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "goods/CarryItemCtrl.h"
#include "goods/MixedMachine.h"
#include "goods/ProductionMachine.h"
#include "goods/Settings.h"

#include <algorithm>

namespace sweetshop {

namespace {

constexpr float kWidth = 120.0f;  // canvas pixels
constexpr float kHeight = 54.0f;
constexpr float kUnitsPerPixel = 0.012f;            // the sign stands 0.65 units tall
constexpr glm::vec3 kOverOutput{0.0f, 0.0f, 0.9f};  // a machine's output, in its own frame

}  // namespace

glm::vec3 MaxSigns::PileTop(const CarryItemCtrl& carry) {
  const GameObject* hand = carry.hand.Get();
  const glm::vec3 base =
      hand != nullptr ? hand->transform().position() : carry.transform().position();
  return base + glm::vec3(0.0f,
                          static_cast<float>(carry.carryCount) *
                              Settings::GetItemDistance(carry.GetItemType()),
                          0.0f);
}

GameObject* MaxSigns::MakeSign() {
  GameObject* object = scene().CreateObject("MaxSign", &transform(), false);
  auto* canvas = object->AddComponent<WorldCanvas>();
  canvas->width = kWidth;
  canvas->height = kHeight;
  canvas->unitsPerPixel = kUnitsPerPixel;
  canvas->faceCamera = true;
  GameObject* back = scene().CreateObject("Back", &object->transform());
  auto* image = back->AddComponent<Image>();
  image->sprite = "RoundRect";
  image->color = {0.86f, 0.12f, 0.1f, 0.95f};
  image->raycastTarget = false;
  GameObject* label = scene().CreateObject("Text", &object->transform());
  auto* text = label->AddComponent<Text>();
  text->text = "MAX";
  text->fontSize = 40.0f;
  text->color = {1.0f, 1.0f, 1.0f, 1.0f};
  return object;
}

// Each watched component has one sign, matched by address, so calling this every frame moves the
// same sign instead of adding more.
void MaxSigns::Want(Component& watched, const glm::vec3& where) {
  auto it = std::find_if(signs_.begin(), signs_.end(),
                         [&](const Sign& s) { return s.watched.Get() == &watched; });
  if (it == signs_.end()) {
    // A sign left by something gone is reused before a new one is made.
    it = std::find_if(signs_.begin(), signs_.end(), [](const Sign& s) { return !s.watched; });
    // Inserting can move the vector's storage, so the iterator is taken from the return value.
    if (it == signs_.end()) it = signs_.insert(signs_.end(), Sign{});
    it->watched = Ref<Component>(&watched);
    // A reused entry keeps its old sign object; one is built just for a new entry or when the
    // object is gone.
    if (!it->object) it->object = Ref<GameObject>(MakeSign());
  }
  it->wanted = true;
  GameObject* object = it->object.Get();
  if (object == nullptr) return;
  object->transform().SetPosition(where);
  // The pop-in runs only when a hidden sign is shown. Without this test the scale would restart at
  // half size every frame.
  if (!object->activeSelf()) {
    object->transform().SetLocalScale(glm::vec3(0.5f));
    object->SetActive(true);
    Tweens::DOScale(object->transform(), 1.0f, 0.2f).SetEase(Ease::OutBack);
  }
}

// Refills both lists from nothing, so destroyed machines drop out and new ones join at the next
// rescan.
void MaxSigns::Rescan() {
  machines_.clear();
  mixers_.clear();
  scene().ForEachObjectOfType<ProductionMachine>(
      [&](ProductionMachine& machine) { machines_.emplace_back(&machine); });
  scene().ForEachObjectOfType<MixedMachine>(
      [&](MixedMachine& machine) { mixers_.emplace_back(&machine); });
  if (!carry_) {  // the player's stack lives as long as the scene: one search by tag
    GameObject* player = scene().FindWithTag("Player");
    carry_ = player != nullptr ? player->GetComponent<CarryItemCtrl>() : nullptr;
  }
}

void MaxSigns::LateUpdate() {
  for (Sign& s : signs_) s.wanted = false;
  // The timer starts at 0, so the first LateUpdate already rescans.
  untilRescan_ -= scene().clock().deltaTime;
  if (untilRescan_ <= 0.0f) {
    untilRescan_ = kRescanSeconds;
    Rescan();
  }

  for (const Ref<ProductionMachine>& ref : machines_) {
    ProductionMachine* machine = ref.Get();
    // The capacity test keeps a machine with capacity 0 from counting as full through 0 >= 0. The
    // count may exceed the capacity after it was lowered, hence >= and not ==.
    if (machine != nullptr && machine->isActiveAndEnabled() && machine->currentMaxNum > 0 &&
        machine->currentNum >= machine->currentMaxNum) {
      Want(*machine,
           machine->transform().TransformPoint(kOverOutput) + glm::vec3(0.0f, overMachine, 0.0f));
    }
  }
  for (const Ref<MixedMachine>& ref : mixers_) {
    MixedMachine* machine = ref.Get();
    const GameObject* pile = machine != nullptr ? machine->productPos.Get() : nullptr;
    if (pile != nullptr && machine->isActiveAndEnabled() && machine->maxProductNum > 0 &&
        static_cast<std::int64_t>(machine->productStack.size()) >= machine->maxProductNum) {
      const glm::vec3 base = pile->transform().position();
      // Sideways the sign follows the output pile, but its height comes from the machine, so it
      // does not depend on how high the pile's base stands.
      Want(*machine, {base.x, machine->transform().position().y + overMachine, base.z});
    }
  }
  if (CarryItemCtrl* carry = carry_.Get();
      carry != nullptr && carry->MaxCount > 0 && carry->isMax())
    Want(*carry, PileTop(*carry) + glm::vec3(0.0f, overPile, 0.0f));

  // Runs after every Want call of the frame, or signs still needed would be hidden. A sign whose
  // watched object is gone is hidden here too, because nothing marks it.
  for (Sign& s : signs_) {
    GameObject* object = s.object.Get();
    if (!s.wanted && object != nullptr && object->activeSelf()) object->SetActive(false);
  }
}

int MaxSigns::ShowingCount() const {
  return static_cast<int>(std::count_if(signs_.begin(), signs_.end(), [](const Sign& s) {
    const GameObject* object = s.object.Get();
    return object != nullptr && object->activeSelf();
  }));
}

}  // namespace sweetshop
