#pragma once
// CameraFollow: the camera trails `camTarget` at a fixed offset with critically damped
// smoothing, so it lags behind quick turns and settles without overshoot. Runs in the late
// phase, after everything that moves the player this frame.
//
// Goal = target + (offset.x, height + offset.y, offset.z - distance), in world units.
// Without a target the camera stays where it is.
//
// Framing. With `frameShop` set the goal is instead the place, along the camera's own rotation
// and field of view, from which the floor rectangle frameMin..frameMax (world x, z at y = 0)
// fills `frameArea` (screen pixels, the part of the screen the HUD leaves free; empty means the
// whole screen) as tightly as it fits, centred in it. The picture then shows the shop at every
// window shape instead of the street around the player. It is recomputed when the screen size
// or the area changes; the smoothing still applies.
//
// Following. With `frameFollow` set (and `frameShop` not) the camera keeps its rotation and
// field of view and stands where the target's spot on the floor shows in the middle of
// `frameArea`, close enough that the area's short side spans `followSpan` metres at the
// target's depth, but never more than `followWidth` metres across. Its aim is then clamped so
// that the middle of no edge of the area looks at the floor (y = 0) more than `followMargin`
// metres outside frameMin..frameMax (the far corners, where a tilted view is widest, may show a
// little past the walls); along an axis where the view is wider than that, the view is centred
// on the floor instead. Should the clamp still hide the target, the aim moves back toward it,
// across first, just far enough that its feet and a head 2 m above show inside the area less
// `followInset` of its short side all round.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Widgets.h"

#include <glm/glm.hpp>

namespace sweetshop {

class CameraFollow : public Component {
 public:
  float distance = 10.0f;   // behind the target along world -z
  float height = 10.0f;     // above the target
  float smoothness = 0.2f;  // smoothing time, seconds of game time
  Ref<GameObject> camTarget;
  glm::vec3 offset{0.0f};
  glm::vec3 velocity{0.0f};  // the smoothing's velocity, carried from frame to frame
  bool frameShop = false;
  glm::vec2 frameMin{0.0f};  // world x, z of the floor's corners
  glm::vec2 frameMax{0.0f};
  float frameMargin = 0.03f;  // share of the area's size left free around the floor
  Rect frameArea;             // screen pixels; set by the HUD layout
  bool frameFollow = false;
  float followSpan = 11.0f;   // metres across the area's short side at the target
  float followWidth = 20.0f;  // the most metres across the area at the target
  float followMargin = 0.5f;  // metres the view may reach past the floor's rectangle
  float followInset = 0.06f;  // share of the area's short side kept free around the target

  template <typename V>
  void Describe(V& v) {
    v("distance", distance);
    v("height", height);
    v("smoothness", smoothness);
    v("camTarget", camTarget);
    v("offset", offset);
    v("frameShop", frameShop);
    v("frameMin", frameMin);
    v("frameMax", frameMax);
    v("frameMargin", frameMargin);
    v("frameFollow", frameFollow);
    v("followSpan", followSpan);
    v("followWidth", followWidth);
    v("followMargin", followMargin);
    v("followInset", followInset);
  }

  glm::vec3 Goal() const;
  // Where the camera frames the floor for a screen of `screen` pixels (see Framing above), or
  // its position when there is no camera or no floor rectangle.
  glm::vec3 FramedPosition(glm::vec2 screen, const Rect& area) const;
  // Where the camera follows `target` for a screen of `screen` pixels (see Following above);
  // the plain goal when there is no camera or the camera does not look down at the floor.
  glm::vec3 FollowPosition(glm::vec2 screen, const Rect& area, glm::vec3 target) const;
  // Critically damped step of `current` toward `goal` over `dt` seconds with smoothing time
  // `smoothTime` (at least 0.0001) and no speed limit; `velocity` carries over between calls.
  // Never passes the goal: a step that would is cut to it and the velocity cleared.
  static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity,
                              float smoothTime, float dt);

  void Awake() override;
  void LateUpdate() override;

 private:
  Ref<Camera> camera_;  // the camera of this object, taken at creation
  // The last framing, kept while the screen and the area stay the same.
  glm::vec2 framedScreen_{0.0f};
  Rect framedArea_;
  glm::vec3 framed_{0.0f};
  bool followed_ = false;  // the first follow is taken at once
};

}  // namespace sweetshop
