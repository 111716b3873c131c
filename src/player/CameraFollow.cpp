#include "player/CameraFollow.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace sweetshop {

void CameraFollow::Awake() {
  camera_ = GetComponent<Camera>();
}

glm::vec3 CameraFollow::Goal() const {
  const glm::vec3 t = camTarget ? camTarget->transform().position() : transform().position();
  return glm::vec3(t.x + offset.x, t.y + height + offset.y, t.z - distance + offset.z);
}

glm::vec3 CameraFollow::SmoothDamp(const glm::vec3& current, const glm::vec3& goal,
                                   glm::vec3& velocity, float smoothTime, float dt) {
  const float s = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / s;
  const float x = omega * dt;
  // A rational fit of exp(-x), exact enough for the frame times a game sees.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = current - goal;
  const glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 result = goal + (change + temp) * e;
  if (glm::dot(goal - current, result - goal) > 0.0f) {
    result = goal;
    velocity = glm::vec3(0.0f);
  }
  return result;
}

namespace {

struct Projected {
  Rect box;          // bounding box of the projected corners, screen pixels
  bool all = false;  // every corner in front of the camera
};

// The screen box of the floor's corners seen from `position` with rotation `rotation`.
Projected ProjectFloor(const std::array<glm::vec3, 4>& corners, glm::vec3 position,
                       const glm::quat& rotation, float tanHalf, glm::vec2 screen) {
  Projected out;
  const glm::quat toCamera = glm::inverse(rotation);
  const float aspect = screen.x / screen.y;
  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : corners) {
    const glm::vec3 local = toCamera * (corner - position);
    if (!(local.z > 0.01f)) return out;
    const glm::vec2 ndc(local.x / (local.z * tanHalf * aspect), local.y / (local.z * tanHalf));
    const glm::vec2 pixel((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
    lo = glm::min(lo, pixel);
    hi = glm::max(hi, pixel);
  }
  out.box = Rect{lo, hi - lo};
  out.all = true;
  return out;
}

// How tall a target is kept in sight, metres: the baker with the goods stacked on their hands.
constexpr float kHeadroom = 2.0f;

// The unit world direction of the ray through `pixel`.
glm::vec3 PixelRay(glm::vec2 pixel, glm::vec2 screen, const glm::quat& rotation, float tanHalf) {
  const glm::vec2 ndc(2.0f * pixel.x / screen.x - 1.0f, 1.0f - 2.0f * pixel.y / screen.y);
  return glm::normalize(rotation *
                        glm::vec3(ndc.x * tanHalf * screen.x / screen.y, ndc.y * tanHalf, 1.0f));
}

}  // namespace

glm::vec3 CameraFollow::FollowPosition(glm::vec2 screen, const Rect& area, glm::vec3 target) const {
  const Camera* camera = camera_.Get();
  if (camera == nullptr || !(screen.x >= 1.0f && screen.y >= 1.0f)) return Goal();
  // The part of the screen that counts, never reaching off it.
  glm::vec2 lo = glm::clamp(area.min, glm::vec2(0.0f), screen);
  glm::vec2 hi = glm::clamp(area.max(), glm::vec2(0.0f), screen);
  if (!(hi.x - lo.x >= 1.0f && hi.y - lo.y >= 1.0f)) {
    lo = glm::vec2(0.0f);
    hi = screen;
  }
  const Rect view{lo, hi - lo};

  const glm::quat rotation = transform().rotation();
  const float tanHalf =
      std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 middle = PixelRay(view.center(), screen, rotation, tanHalf);
  if (!(middle.y < -0.05f)) return Goal();

  // Metres per pixel at the target's depth, from the span wanted across the short side.
  float perPixel = std::max(0.5f, followSpan) / std::min(view.size.x, view.size.y);
  if (followWidth > 0.0f) perPixel = std::min(perPixel, std::max(0.5f, followWidth) / view.size.x);
  const float depth = perPixel * screen.y / (2.0f * tanHalf);
  const glm::vec3 back = -middle * (depth / glm::dot(middle, forward));  // camera from its aim

  // What the middles of the area's edges see of the floor, relative to the aim; the camera
  // only slides sideways, so this footprint moves with it unchanged. The middles, not the
  // corners: a tilted view is wider at its far edge, and clamping by that edge would push the
  // baker against the side walls; a little wall and street in the far corners is fine.
  glm::vec2 seenLo(std::numeric_limits<float>::max());
  glm::vec2 seenHi(std::numeric_limits<float>::lowest());
  bool seesFloor = true;
  const glm::vec2 centre = view.center();
  for (const glm::vec2 corner :
       {glm::vec2(view.min.x, centre.y), glm::vec2(view.max().x, centre.y),
        glm::vec2(centre.x, view.min.y), glm::vec2(centre.x, view.max().y)}) {
    const glm::vec3 ray = PixelRay(corner, screen, rotation, tanHalf);
    if (!(ray.y < -1e-3f)) {
      seesFloor = false;  // a corner above the horizon: nothing to clamp against
      break;
    }
    const glm::vec3 hit = back + ray * (back.y / -ray.y);
    seenLo = glm::min(seenLo, glm::vec2(hit.x, hit.z));
    seenHi = glm::max(seenHi, glm::vec2(hit.x, hit.z));
  }

  const glm::vec2 free(target.x, target.z);
  glm::vec2 aim = free;
  const glm::vec2 extent = frameMax - frameMin;
  if (!seesFloor || !(extent.x > 0.0f && extent.y > 0.0f))
    return glm::vec3(aim.x, 0.0f, aim.y) + back;
  const float margin = std::max(0.0f, followMargin);
  for (int axis = 0; axis < 2; ++axis) {
    const float low = frameMin[axis] - margin - seenLo[axis];
    const float high = frameMax[axis] + margin - seenHi[axis];
    aim[axis] = low <= high ? std::clamp(aim[axis], low, high) : 0.5f * (low + high);
  }

  // Keeping the target in sight comes first. The aims that show it form a convex set holding
  // `free` (which shows it in the middle), so one crossing on the way there is enough. Across
  // first: at a near corner only the sides need to give way, and the street stays out.
  const float inset = std::clamp(followInset, 0.0f, 0.45f);
  const float keep = inset * std::min(view.size.x, view.size.y);
  const Rect inner{view.min + keep, view.size - 2.0f * keep};
  const glm::quat toCamera = glm::inverse(rotation);
  const glm::vec3 spot(target.x, 0.0f, target.z);
  // The target's feet and head, seen from the aim `at`, along `axis` of the screen (0 across,
  // 1 up and down, -1 both). Seen from the side a standing baker leans out of the picture.
  const auto shows = [&](glm::vec2 at, int axis) {
    const glm::vec3 eye = glm::vec3(at.x, 0.0f, at.y) + back;
    for (const glm::vec3 point : {spot, spot + glm::vec3(0.0f, kHeadroom, 0.0f)}) {
      const glm::vec3 local = toCamera * (point - eye);
      if (!(local.z > 0.01f)) return false;
      const glm::vec2 pixel(
          (0.5f + 0.5f * local.x / (local.z * tanHalf * screen.x / screen.y)) * screen.x,
          (0.5f - 0.5f * local.y / (local.z * tanHalf)) * screen.y);
      const bool across = pixel.x >= inner.min.x && pixel.x <= inner.max().x;
      const bool upDown = pixel.y >= inner.min.y && pixel.y <= inner.max().y;
      if (!(axis == 0 ? across : axis == 1 ? upDown : across && upDown)) return false;
    }
    return true;
  };
  for (int axis = 0; axis < 3 && !shows(aim, -1); ++axis) {
    const glm::vec2 to =
        axis < 2 ? glm::vec2(axis == 0 ? free.x : aim.x, axis == 1 ? free.y : aim.y) : free;
    const int test = axis < 2 ? axis : -1;
    if (shows(aim, test)) continue;
    float hidden = 0.0f;
    float shown = 1.0f;
    for (int i = 0; i < 24; ++i) {
      const float mid = 0.5f * (hidden + shown);
      (shows(aim + (to - aim) * mid, test) ? shown : hidden) = mid;
    }
    aim += (to - aim) * shown;
  }
  return glm::vec3(aim.x, 0.0f, aim.y) + back;
}

glm::vec3 CameraFollow::FramedPosition(glm::vec2 screen, const Rect& area) const {
  const Camera* camera = camera_.Get();
  const glm::vec2 extent = frameMax - frameMin;
  if (camera == nullptr || !(screen.x >= 1.0f && screen.y >= 1.0f) || !(extent.x > 0.0f) ||
      !(extent.y > 0.0f))
    return transform().position();
  Rect target = area;
  if (!(target.size.x >= 1.0f && target.size.y >= 1.0f)) target = Rect{{0.0f, 0.0f}, screen};
  const float margin = std::clamp(frameMargin, 0.0f, 0.4f);
  target.min += target.size * margin;
  target.size *= 1.0f - 2.0f * margin;

  const glm::quat rotation = transform().rotation();
  const glm::vec3 right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const float tanHalf =
      std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const glm::vec3 centre(0.5f * (frameMin.x + frameMax.x), 0.0f, 0.5f * (frameMin.y + frameMax.y));
  const std::array<glm::vec3, 4> corners{
      glm::vec3(frameMin.x, 0.0f, frameMin.y), glm::vec3(frameMax.x, 0.0f, frameMin.y),
      glm::vec3(frameMin.x, 0.0f, frameMax.y), glm::vec3(frameMax.x, 0.0f, frameMax.y)};

  // At a distance d back from the floor's centre, slide the camera sideways until the floor's
  // box is centred in the target; whether the box then fits decides the distance.
  const auto placeAt = [&](float d, glm::vec3& position) {
    position = centre - forward * d;
    const float worldPerPixel = 2.0f * d * tanHalf / screen.y;
    Projected seen;
    for (int i = 0; i < 12; ++i) {
      seen = ProjectFloor(corners, position, rotation, tanHalf, screen);
      if (!seen.all) return false;
      const glm::vec2 error = target.center() - seen.box.center();
      position += (-right * error.x + up * error.y) * worldPerPixel;
    }
    seen = ProjectFloor(corners, position, rotation, tanHalf, screen);
    return seen.all && seen.box.size.x <= target.size.x && seen.box.size.y <= target.size.y;
  };
  float near = 0.5f;
  float far = 2000.0f;
  glm::vec3 best;
  if (!placeAt(far, best)) return transform().position();  // a view that never holds the floor
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (near + far);
    glm::vec3 position;
    if (placeAt(mid, position)) {
      far = mid;
      best = position;
    } else {
      near = mid;
    }
  }
  return best;
}

void CameraFollow::LateUpdate() {
  if (frameShop) {
    const glm::vec2 screen(static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height()));
    if (screen != framedScreen_ || frameArea.min != framedArea_.min ||
        frameArea.size != framedArea_.size) {
      // The first framing is taken at once: a level should not open with a camera flight.
      const bool first = framedScreen_.x == 0.0f;
      framedScreen_ = screen;
      framedArea_ = frameArea;
      framed_ = FramedPosition(screen, frameArea);
      if (first) transform().SetPosition(framed_);
    }
    transform().SetPosition(
        SmoothDamp(transform().position(), framed_, velocity, smoothness, Time::deltaTime()));
    return;
  }
  if (!camTarget) return;
  if (frameFollow) {
    const glm::vec2 screen(static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height()));
    const glm::vec3 goal = FollowPosition(screen, frameArea, camTarget->transform().position());
    if (!followed_) {
      // A level opens with the camera already on the player, not flying in.
      followed_ = true;
      transform().SetPosition(goal);
      velocity = glm::vec3(0.0f);
      return;
    }
    transform().SetPosition(
        SmoothDamp(transform().position(), goal, velocity, smoothness, Time::deltaTime()));
    return;
  }
  transform().SetPosition(
      SmoothDamp(transform().position(), Goal(), velocity, smoothness, Time::deltaTime()));
}

}  // namespace sweetshop
