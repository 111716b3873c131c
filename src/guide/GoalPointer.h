#pragma once
// GoalPointer: shows the player where the guide's goal is when it is out of sight, and what to
// do there. Each late phase it projects the goal through the main camera; while the goal is
// outside the play area (the screen minus the HUD bands, see `playArea`) or behind the camera,
// the `edgeArrow` widget sits on the play area's edge, on the line from the area's centre
// towards the goal, pointing outwards; otherwise it hides. The `hint` label shows the current
// one-line hint, or hides when there is none.
//
// PlaceEdgeArrow is the placement itself, pure, so that it can be tested without a camera.
// Scene-set fields; main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sweetshop {

enum class EdgeSide : int { None = 0, Top, Bottom, Left, Right };

struct EdgeArrowPlacement {
  bool shown = false;
  glm::vec2 position{0.0f};  // the arrow's centre, screen pixels
  float angle = 0.0f;        // radians, clockwise from pointing up (screen y down)
  EdgeSide side = EdgeSide::None;
};

// `screen`: the goal's screen point (x, y pixels, z = view depth; z <= 0 is behind the camera,
// whose projection mirrors x and y through the centre). `area`: where goals count as seen.
// `inset`: how far inside the area's edge the arrow's centre stays (half the arrow's size).
EdgeArrowPlacement PlaceEdgeArrow(glm::vec3 screen, const Rect& area, float inset);

class GoalPointer : public Component {
 public:
  Ref<GameObject> edgeArrow;  // scene-set: a ScreenRect with an Image (its sprite is turned)
  Ref<Text> hint;             // scene-set: the hint line
  Ref<GameObject> hintPanel;  // scene-set, optional: shown with the hint (else the label's object)
  Rect playArea;              // screen pixels; empty: the whole screen

  template <typename V>
  void Describe(V& v) {
    v("edgeArrow", edgeArrow);
    v("hint", hint);
    v("hintPanel", hintPanel);
  }

  // The goal to point at (none hides the arrow) and the hint to show ("" hides it).
  void SetGoal(std::optional<glm::vec3> goal, std::string_view hintText);
  // While a window covers the shop, the arrow and the hint hide; they come back with it.
  void SetCovered(bool covered);
  const std::optional<glm::vec3>& goal() const { return goal_; }
  const EdgeArrowPlacement& placement() const { return placement_; }

  void LateUpdate() override;

 private:
  void ShowHint();

  std::optional<glm::vec3> goal_;
  EdgeArrowPlacement placement_;
  bool hintWanted_ = false;  // the last hint given is not empty
  bool covered_ = false;
};

}  // namespace sweetshop
