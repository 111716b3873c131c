#pragma once
// CommonTools: stateless scene, camera, number and date helpers.
//
// Scene helpers work on the current scene (Scene::Current()). The "quick" removals take
// objects out of their parent at once, by moving them under a new object "_Destory" that is
// deactivated and destroyed; the engine deletes them at the end of the frame, but they are
// gone from their parent (and inactive) before the call returns.
//
// Camera helpers look up the object tagged Tags::MainCamera and its Camera on every call.
// Screen points are pixels (Input.h); their depth is the view depth from the camera. Without
// a main camera they log a warning "util: no main camera" and answer zero / nothing.

#include "engine/physics/Physics.h"
#include "util/DateTime.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace sweetshop {

class Camera;
class GameObject;
class Transform;

class CommonTools {
 public:
  // ---- scene ----
  // The first top-level object of the current scene whose name is `name`, active or not.
  static GameObject* FindSceneRoot(std::string_view name);
  // The direct children of `container`, in child order.
  static std::vector<Transform*> GetAllChildren(const Transform& container);
  static void ClearContainerGo(Transform& container);
  // Collects all children first, moves them (keeping their world placement) under a new
  // "_Destory" object, deactivates it and destroys it.
  static void StableClearContainerGo(Transform& container);
  // Moves `trans` under a new "_Destory" object (keeping its world placement), deactivates
  // `trans`'s object and destroys the "_Destory" object.
  static void QuickDestroy(Transform& trans);
  // The descendant of `pos` at the path `name` ("A/B" reaches deeper), if any, QuickDestroy'd.
  static void QuickDestroy(Transform& pos, std::string_view name);
  // Clears the active flag of every direct child.
  static void ChildrenUnactive(Transform& trans);
  // Raises the world position by `delta` along +Y.
  static void MoveUp(Transform& tran, float delta);

  // ---- camera ----
  static glm::vec3 GetScreenPosition(const glm::vec3& position);
  static glm::vec3 ScreenPosition(const glm::vec3& worldPos);
  // The world point of a screen point whose z is the view depth.
  static glm::vec3 CamWorldPosition(const glm::vec3& screenPos);
  // The same with the depth replaced by `z`.
  static glm::vec3 CamWorldPosition(const glm::vec3& screenPos, float z);
  // Every physics hit (triggers included, nearest first, no distance limit) along the ray from
  // the main camera through the primary pointer's screen position.
  static std::vector<RaycastHit> MainCamRayHit();
  // True when one of those hits is a collider on `tar` itself.
  static bool MainCamHitTar(const GameObject& tar);

  // ---- numbers ----
  // `max` if val > max, else `min` if val < min, else val (the upper bound is tested first,
  // so crossed bounds give `max`).
  static std::int32_t Clamp(std::int32_t val, std::int32_t min, std::int32_t max);
  // Clamped linear map of [inMin, inMax] onto [outMin, outMax]; inval at or below inMin gives
  // outMin, at or above inMax gives outMax (so equal input ends never divide by zero).
  static float Remap(float inval, float inMin, float inMax, float outMin, float outMax);
  // The clamped straight-line map taking inLeft to outLeft and inRight to outRight, for either
  // order of both pairs; equal input ends give outLeft at or below them, outRight above.
  static float LinearRemap(float inval, float inLeft, float inRight, float outLeft, float outRight);
  // (tar.r, tar.b, tar.g, alpha): red kept, green and blue swapped, alpha replaced.
  static glm::vec4 AlphaColor(const glm::vec4& tar, float alpha);

  // ---- dates ----
  // 1970-01-01 00:00:00 UTC in the device's local time zone (its offset on that date).
  static DateTime DefaultDateTime();
  // Seconds from DefaultDateTime() to `time`.
  static std::int64_t ConvertTimeStamp(const DateTime& time);
  // DefaultDateTime() plus `stamp` seconds (held to the DateTime range).
  static DateTime ConvertDateTime(std::int64_t stamp);
  // ConvertTimeStamp(DefaultDateTime()), which is 0.
  static std::int64_t DefaultTimeStamp();
  // Same year, month and day (no conversion).
  static bool IsSameDay(const DateTime& l, const DateTime& r);

 private:
  static Camera* MainCamera();
};

}  // namespace sweetshop
