#include "stations/PadProgress.h"

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "goods/CarryItemCtrl.h"
#include "goods/Settings.h"
#include "shop/WorldPopups.h"
#include "state/GameManager.h"
#include "stations/Area.h"
#include "stations/StageNode.h"

#include <algorithm>
#include <string>

namespace sweetshop {

namespace {

// Where a pop-up starts: beside the lifted label, toward the right of the screen.
glm::vec3 PopupSpot(const Scene& scene, const glm::vec3& label) {
  glm::vec3 right(1.0f, 0.0f, 0.0f);
  if (GameObject* camera = scene.FindWithTag("MainCamera")) right = camera->transform().right();
  right.y = 0.0f;
  const float length = glm::length(right);
  if (length > 1e-4f) right /= length;
  return label + right * 1.8f - glm::vec3(0.0f, 0.4f, 0.0f);
}

}  // namespace

void PadProgress::Start() {
  area_ = Ref<Area>(GetComponent<Area>());
  if (GameObject* label = priceLabel.Get()) {
    restLocal_ = label->transform().localPosition();
    haveRest_ = true;
  }
}

float PadProgress::PaidShare() const {
  const Area* area = area_.Get();
  const StageNode* node = area != nullptr ? area->stageNode.Get() : nullptr;
  if (node == nullptr || node->currentMoney <= 0) return 0.0f;
  return std::clamp(static_cast<float>(node->spentMoney) / static_cast<float>(node->currentMoney),
                    0.0f, 1.0f);
}

void PadProgress::LateUpdate() {
  const Area* area = area_.Get();
  if (area == nullptr) return;
  if (Image* ring = fill.Get()) ring->fillAmount = PaidShare();
  PlaceLabel(area->isSpend || area->firstTrigger);
  CountPayment(scene().clock().deltaTime, false);
}

void PadProgress::OnDisable() {
  if (isDestroying() || gameObject().isDestroying()) return;
  // A purchase usually hides the pad within its frame: the last payment still shows.
  CountPayment(0.0f, true);
  PlaceLabel(false);
  unshown_ = 0;
  paying_ = false;
}

// The label follows the player every frame of a payment: the search of the scene by tag is
// made once.
GameObject* PadProgress::Player() {
  if (!player_) player_ = scene().FindWithTag("Player");
  return player_.Get();
}

void PadProgress::PlaceLabel(bool overPlayer) {
  GameObject* label = priceLabel.Get();
  if (label == nullptr || !haveRest_) return;
  GameObject* player = overPlayer ? Player() : nullptr;
  if (player == nullptr) {
    label->transform().SetLocalPosition(restLocal_);
    return;
  }
  const glm::vec3 feet = player->transform().position();
  float height = feet.y + headHeight;
  if (const CarryItemCtrl* carry = player->GetComponent<CarryItemCtrl>()) {
    if (const GameObject* hand = carry->hand.Get()) {
      const float top =
          hand->transform().position().y +
          static_cast<float>(carry->carryCount) * Settings::GetItemDistance(carry->GetItemType());
      height = std::max(height, top + overStack);
    }
  }
  label->transform().SetPosition({feet.x, height, feet.z});
}

void PadProgress::CountPayment(float dt, bool flush) {
  const Area* area = area_.Get();
  const GameManager* game = GameManager::instance.Get();
  if (area == nullptr || game == nullptr) return;
  // What the player paid here since the last frame. Only this pad takes money while the player
  // rests on it; a purchase clears isSpend in the frame it pays the last of the price.
  const std::int64_t money = game->playerMoney;
  if ((paying_ || area->isSpend) && money < lastMoney_) unshown_ += lastMoney_ - money;
  lastMoney_ = money;
  paying_ = area->isSpend;

  // The interval runs from the first money of a batch, so a payment's first pop-up is not
  // shown after a single frame.
  sincePopup_ = unshown_ > 0 ? sincePopup_ + dt : 0.0f;
  if (unshown_ <= 0 || (!flush && sincePopup_ < kPopupInterval)) return;
  sincePopup_ = 0.0f;
  const GameObject* label = priceLabel.Get();
  const glm::vec3 from = label != nullptr ? label->transform().position() : transform().position();
  WorldPopups::Show(PopupSpot(scene(), from), "-" + std::to_string(unshown_), WorldPopups::kSpend);
  unshown_ = 0;
}

}  // namespace sweetshop
