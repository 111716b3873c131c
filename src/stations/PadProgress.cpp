#include "stations/PadProgress.h"

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "goods/CarryItemCtrl.h"
#include "goods/Settings.h"
#include "shop/WorldPopups.h"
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
  return label + right * 1.3f - glm::vec3(0.0f, 0.5f, 0.0f);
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
  lastLevel_ = -1;
}

void PadProgress::PlaceLabel(bool overPlayer) {
  GameObject* label = priceLabel.Get();
  if (label == nullptr || !haveRest_) return;
  GameObject* player = overPlayer ? scene().FindWithTag("Player") : nullptr;
  if (player == nullptr) {
    label->transform().SetLocalPosition(restLocal_);
    return;
  }
  const glm::vec3 feet = player->transform().position();
  float height = feet.y + headHeight;
  if (const CarryItemCtrl* carry = player->GetComponent<CarryItemCtrl>()) {
    if (const GameObject* hand = carry->hand.Get()) {
      const float top = hand->transform().position().y +
                        static_cast<float>(carry->carryCount) *
                            Settings::GetItemDistance(carry->GetItemType());
      height = std::max(height, top + overStack);
    }
  }
  label->transform().SetPosition({feet.x, height, feet.z});
}

void PadProgress::CountPayment(float dt, bool flush) {
  const Area* area = area_.Get();
  const StageNode* node = area != nullptr ? area->stageNode.Get() : nullptr;
  if (node == nullptr) return;
  // What went in since the last frame: the rise of the paid amount, or on a purchase what
  // was still owed (an advert purchase takes nothing).
  if (lastLevel_ == node->currentLevel && node->spentMoney > lastSpent_) {
    unshown_ += node->spentMoney - lastSpent_;
  } else if (lastLevel_ >= 0 && node->currentLevel > lastLevel_ && !lastAdvert_ &&
             lastPrice_ > lastSpent_) {
    unshown_ += lastPrice_ - lastSpent_;
  }
  lastLevel_ = node->currentLevel;
  lastSpent_ = node->spentMoney;
  lastPrice_ = node->currentMoney;
  lastAdvert_ = area->isAdsUnlock;

  sincePopup_ += dt;
  if (unshown_ <= 0 || (!flush && sincePopup_ < kPopupInterval)) return;
  sincePopup_ = 0.0f;
  const GameObject* label = priceLabel.Get();
  const glm::vec3 from = label != nullptr ? label->transform().position() : transform().position();
  WorldPopups::Show(PopupSpot(scene(), from), "-" + std::to_string(unshown_),
                    WorldPopups::kSpend);
  unshown_ = 0;
}

}  // namespace sweetshop
