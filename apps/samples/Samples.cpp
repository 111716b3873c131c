/*
 * Runs both behaviours through callbacks that hold a Ref to their component instead of a bare
 * pointer, so a callback that outlives its component finds null and returns.
 */
#include "samples/Samples.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

#include <string>

namespace sweetshop {

void TweenSample::Start() {
  home_ = transform().localPosition();
  Hop();
}

void TweenSample::Hop() {
  // outward_ starts true, so the hops end at target, home_, target and so on; the end is picked
  // before the flip.
  glm::vec3 end = outward_ ? target : home_;
  outward_ = !outward_;
  Ref<TweenSample> self = this;
  Tweens::DOLocalJump(transform(), end, jumpPower, numJumps, duration).OnComplete([self] {
    TweenSample* sample = self.Get();
    if (!sample) return;
    sample->transform().SetLocalScale(glm::vec3(sample->pulseScale));
    Tweens::DOScale(sample->transform(), 1.0f, 0.3f);
    sample->Hop();
  });
}

void ClickCountSample::Awake() {
  auto* button = GetComponent<Button>();
  if (!button) return;
  Ref<ClickCountSample> self = this;
  button->AddListener([self] {
    ClickCountSample* sample = self.Get();
    if (!sample) return;
    ++sample->clicks;
    if (Text* text = sample->label.Get())
      text->SetText("Clicks: " + std::to_string(sample->clicks));
  });
}

}  // namespace sweetshop
