/*
 * Gathers small helpers over the engine: removing and hiding objects, converting between screen
 * and world positions, remapping numbers, and turning dates into second counts. Removal moves
 * objects under a temporary holder, so the old parent is rid of them at once. The camera helpers
 * go through MainCamera and return a zero vector, an empty list or false when there is none.
 */
#include "util/CommonTools.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "util/Tags.h"

#include <vector>

namespace sweetshop {
namespace {

// The holder that takes objects out of their parent at once; the engine deletes it (and
// them) at the end of the frame. The name is the one the game has always used.
GameObject* MakeDestroyHolder(Scene& scene) {
  return scene.CreateObject("_Destory");
}

}  // namespace

// ---- scene ----------------------------------------------------------------------------------

GameObject* CommonTools::FindSceneRoot(std::string_view name) {
  Scene* scene = Scene::Current();
  if (scene == nullptr) return nullptr;
  // Skips roots already being destroyed, so a replacement with the same name is found instead. The
  // first exact match wins, and deeper objects are not searched.
  for (GameObject* root : scene->rootObjects())
    if (!root->isDestroying() && root->name() == name) return root;
  return nullptr;
}

std::vector<Transform*> CommonTools::GetAllChildren(const Transform& container) {
  return {container.children().begin(), container.children().end()};
}

void CommonTools::ClearContainerGo(Transform& container) {
  StableClearContainerGo(container);
}

void CommonTools::StableClearContainerGo(Transform& container) {
  // Collected first: re-parenting changes the container's child list under the loop.
  std::vector<Transform*> children = GetAllChildren(container);
  // Leaves before a holder is made, so an empty container costs no extra object.
  if (children.empty()) return;
  GameObject* holder = MakeDestroyHolder(container.gameObject().scene());
  for (Transform* child : children) child->SetParent(&holder->transform(), true);
  holder->SetActive(false);
  holder->scene().Destroy(holder);
}

void CommonTools::QuickDestroy(Transform& trans) {
  GameObject* holder = MakeDestroyHolder(trans.gameObject().scene());
  // Detached first, so the old parent no longer lists it for the rest of the frame.
  trans.SetParent(&holder->transform(), true);
  trans.gameObject().SetActive(false);
  holder->scene().Destroy(holder);
}

void CommonTools::QuickDestroy(Transform& pos, std::string_view name) {
  if (Transform* found = pos.Find(name)) QuickDestroy(*found);
}

void CommonTools::ChildrenUnactive(Transform& trans) {
  // Refs, since a child's OnDisable may destroy or move its siblings.
  std::vector<Ref<GameObject>> children;
  for (Transform* child : trans.children()) children.emplace_back(&child->gameObject());
  for (const Ref<GameObject>& child : children)
    if (GameObject* object = child.Get()) object->SetActive(false);
}

void CommonTools::MoveUp(Transform& tran, float delta) {
  tran.Translate(glm::vec3(0.0f, delta, 0.0f));
}

// ---- camera ---------------------------------------------------------------------------------

Camera* CommonTools::MainCamera() {
  Scene* scene = Scene::Current();
  // Searched afresh on each call, so callers in a loop repeat the lookup, and a miss logs a
  // warning each time.
  GameObject* holder = scene != nullptr ? scene->FindWithTag(Tags::MainCamera) : nullptr;
  Camera* camera = holder != nullptr ? holder->GetComponent<Camera>() : nullptr;
  if (camera == nullptr) Log::Warning("util: no main camera");
  return camera;
}

glm::vec3 CommonTools::GetScreenPosition(const glm::vec3& position) {
  Camera* camera = MainCamera();
  // The zero vector for a missing camera looks the same as a real result of zero.
  return camera != nullptr ? camera->WorldToScreenPoint(position) : glm::vec3(0.0f);
}

glm::vec3 CommonTools::ScreenPosition(const glm::vec3& worldPos) {
  return GetScreenPosition(worldPos);
}

glm::vec3 CommonTools::CamWorldPosition(const glm::vec3& screenPos) {
  Camera* camera = MainCamera();
  return camera != nullptr ? camera->ScreenToWorldPoint(screenPos) : glm::vec3(0.0f);
}

glm::vec3 CommonTools::CamWorldPosition(const glm::vec3& screenPos, float z) {
  return CamWorldPosition(glm::vec3(screenPos.x, screenPos.y, z));
}

std::vector<RaycastHit> CommonTools::MainCamRayHit() {
  Camera* camera = MainCamera();
  if (camera == nullptr) return {};
  Ray ray = camera->ScreenPointToRay(Input::mousePosition());
  return Physics::RaycastAll(ray.origin, ray.direction);
}

bool CommonTools::MainCamHitTar(const GameObject& tar) {
  for (const RaycastHit& hit : MainCamRayHit()) {
    const Collider* collider = hit.collider.Get();
    // Only a collider on tar's own object counts, not one on its children. All hits are searched,
    // so tar may lie behind other objects.
    if (collider != nullptr && &collider->gameObject() == &tar) return true;
  }
  return false;
}

// ---- numbers --------------------------------------------------------------------------------

std::int32_t CommonTools::Clamp(std::int32_t val, std::int32_t min, std::int32_t max) {
  // The upper bound is tested first, which matters if the bounds are crossed: Clamp(5, 10, 0)
  // gives 0.
  if (val > max) return max;
  if (val < min) return min;
  return val;
}

// Needs inMin <= inMax and holds the result at the ends. Equal bounds never reach the division,
// because one of the two tests catches every number. Remap(5, 0, 10, 100, 200) gives 5 * 100 / 10
// + 100 = 150.
float CommonTools::Remap(float inval, float inMin, float inMax, float outMin, float outMax) {
  if (inval <= inMin) return outMin;
  if (inval >= inMax) return outMax;
  return (inval - inMin) * (outMax - outMin) / (inMax - inMin) + outMin;
}

float CommonTools::LinearRemap(float inval, float inLeft, float inRight, float outLeft,
                               float outRight) {
  // Remap needs an ascending input range, so reversed ranges are swapped into order; when just one
  // is reversed, subtracting from outLeft + outRight mirrors the result. For LinearRemap(2.5, 0,
  // 10, 100, 0), Remap onto 0 to 100 gives 25, and 100 + 0 - 25 = 75.
  const bool inOrdered = inLeft <= inRight;
  const bool outOrdered = outLeft <= outRight;
  if (inOrdered && outOrdered) return Remap(inval, inLeft, inRight, outLeft, outRight);
  if (inOrdered) return outLeft + outRight - Remap(inval, inLeft, inRight, outRight, outLeft);
  if (outOrdered) return outLeft + outRight - Remap(inval, inRight, inLeft, outLeft, outRight);
  return Remap(inval, inRight, inLeft, outRight, outLeft);
}

glm::vec4 CommonTools::AlphaColor(const glm::vec4& tar, float alpha) {
  return {tar.r, tar.b, tar.g, alpha};
}

// ---- dates ----------------------------------------------------------------------------------

DateTime CommonTools::DefaultDateTime() {
  return DateTime::FromTimeT(0);
}

std::int64_t CommonTools::ConvertTimeStamp(const DateTime& time) {
  // Both terms count from year one, so the difference is seconds since DefaultDateTime, negative
  // for earlier dates. ConvertDateTime goes the other way.
  return time.SecondsSinceYearOne() - DefaultDateTime().SecondsSinceYearOne();
}

DateTime CommonTools::ConvertDateTime(std::int64_t stamp) {
  return DefaultDateTime().AddSeconds(stamp);
}

std::int64_t CommonTools::DefaultTimeStamp() {
  return ConvertTimeStamp(DefaultDateTime());
}

bool CommonTools::IsSameDay(const DateTime& l, const DateTime& r) {
  // Compares calendar days, not elapsed time: 23:59 and 00:01 two minutes later are different
  // days.
  return l.year == r.year && l.month == r.month && l.day == r.day;
}

}  // namespace sweetshop
