/*
 * Keeps an on-screen arrow and a hint line in step with one goal. A new goal text or cover state
 * acts on the hint at once, while the arrow waits for the next LateUpdate, which projects the
 * goal, works out a fresh placement and applies it to the widget. Covering hides both without
 * touching the goal, so nothing has to be set again afterwards.
 */
#include "guide/GoalPointer.h"

#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sweetshop {

EdgeArrowPlacement PlaceEdgeArrow(glm::vec3 screen, const Rect& area, float inset) {
  EdgeArrowPlacement out;
  const glm::vec2 point(screen.x, screen.y);
  const bool finite = std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(screen.z);
  if (finite && screen.z > 0.0f && area.Contains(point)) return out;

  const glm::vec2 centre = area.center();
  glm::vec2 toward = finite ? point - centre : glm::vec2(0.0f);
  // Behind the camera the projection is mirrored through the centre.
  if (finite && screen.z <= 0.0f) toward = -toward;
  // Straight behind (or no usable point): the goal is "back", the bottom of the picture.
  if (glm::dot(toward, toward) < 1e-6f) toward = glm::vec2(0.0f, 1.0f);

  // An inset larger than half the area leaves a half size of zero, which puts the arrow at the
  // centre instead of turning the box inside out.
  const glm::vec2 half = glm::max(area.size * 0.5f - glm::vec2(inset), glm::vec2(0.0f));
  const float inf = std::numeric_limits<float>::infinity();
  const float tx = std::abs(toward.x) > 1e-6f ? half.x / std::abs(toward.x) : inf;
  const float ty = std::abs(toward.y) > 1e-6f ? half.y / std::abs(toward.y) : inf;
  // Scales the direction until it first meets a side of the inset box. With half (100, 50) and
  // toward (200, 50), tx is 0.5 and ty is 1, so the arrow lands at centre + (100, 25), on the
  // right side. One of the two is finite, because a near-zero direction was replaced above.
  const float t = std::min(tx, ty);
  out.shown = true;
  out.position = centre + toward * t;
  out.angle = std::atan2(toward.x, -toward.y);
  if (tx <= ty) {
    out.side = toward.x > 0.0f ? EdgeSide::Right : EdgeSide::Left;
  } else {
    out.side = toward.y > 0.0f ? EdgeSide::Bottom : EdgeSide::Top;
  }
  return out;
}

void GoalPointer::SetGoal(std::optional<glm::vec3> goal, std::string_view hintText) {
  goal_ = goal;
  hintWanted_ = !hintText.empty();
  if (Text* label = hint.Get())
    if (label->text != hintText) label->SetText(std::string(hintText));
  ShowHint();
}

void GoalPointer::SetCovered(bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  ShowHint();
}

void GoalPointer::ShowHint() {
  Text* label = hint.Get();
  if (label == nullptr) return;
  GameObject* shown = hintPanel ? hintPanel.Get() : &label->gameObject();
  if (shown != nullptr) shown->SetActive(hintWanted_ && !covered_);
}

namespace {

const char* SpriteFor(EdgeSide side) {
  switch (side) {
    case EdgeSide::Top:
      return "ArrowUp";
    case EdgeSide::Left:
      return "ArrowLeft";
    case EdgeSide::Right:
      return "ArrowRight";
    default:
      return "ArrowDown";
  }
}

}  // namespace

void GoalPointer::LateUpdate() {
  GameObject* arrow = edgeArrow.Get();
  // Reset first, so that a cleared goal or a missing camera reads as a placement that is not
  // shown.
  placement_ = {};
  const Camera* camera = Camera::main();
  if (goal_ && camera != nullptr) {
    Rect area = playArea;
    if (area.size.x <= 0.0f || area.size.y <= 0.0f)
      area = Rect{{0.0f, 0.0f},
                  {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}};
    float inset = 0.0f;
    if (arrow != nullptr)
      if (const auto* rect = arrow->GetComponent<ScreenRect>())
        inset = 0.5f * std::max(rect->width, rect->height);
    // Worked out even without an arrow widget or while covered, so placement() still tells where
    // the goal lies.
    placement_ = PlaceEdgeArrow(camera->WorldToScreenPoint(*goal_), area, inset);
  }
  if (arrow == nullptr) return;
  arrow->SetActive(placement_.shown && !covered_);
  if (!placement_.shown || covered_) return;
  if (auto* rect = arrow->GetComponent<ScreenRect>()) rect->SetPosition(placement_.position);
  if (auto* image = arrow->GetComponent<Image>()) {
    const char* sprite = SpriteFor(placement_.side);
    if (image->sprite != sprite) image->SetSprite(sprite);
  }
}

}  // namespace sweetshop
