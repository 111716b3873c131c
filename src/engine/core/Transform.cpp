/*
 * Stores placement as local values and derives world values only when something reads them. World
 * setters convert their argument into the parent's space and store the local result, which takes a
 * change stamp and marks the subtree dirty; world readers refresh first, parents before children.
 * The inverse matrix is a second cache, dropped by each rebuild and filled by the next inverse
 * point query. Re-parenting must also keep the scene's root list and the active state in step with
 * the new link.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <atomic>

namespace sweetshop {

namespace {
// One counter for all transforms, so stamps from different objects can be compared. Relaxed order
// is enough because no other data is published through it.
std::atomic<std::uint64_t> gChangeStamps{0};
}  // namespace

// The first stamp is 1, so the initial worldBuiltStamp_ of 0 is older than any change.
std::uint64_t Transform::NextChangeStamp() {
  return gChangeStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}
std::uint64_t Transform::CurrentChangeStamp() {
  return gChangeStamps.load(std::memory_order_relaxed);
}

glm::vec3 Transform::localEulerAngles() const {
  return glm::degrees(glm::eulerAngles(localRotation_));
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  Assign(localRotation_, glm::quat(glm::radians(degrees)));
}

// Both products are written out for matrices whose last row is (0, 0, 0, 1): the terms left out
// are the ones and zeros of that row and of the translation and scale matrices, which add
// nothing, so for finite placements these are the general products to the bit, at a third of
// their multiplications (most moved objects are rebuilt every frame).
void Transform::RebuildWorld() const {
  glm::mat4 local = glm::toMat4(localRotation_);  // translate * rotate * scale
  // Scaling the rotation's columns applies scale before rotation, along the object's own axes.
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = glm::vec4(localPosition_, 1.0f);
  if (parent_) {
    // Climbs until it meets a clean ancestor; the parent's cached values below are stale without
    // it.
    parent_->RefreshWorld();
    const glm::mat4& p = parent_->worldMatrix_;
    for (int c = 0; c < 3; ++c)
      worldMatrix_[c] = p[0] * local[c].x + p[1] * local[c].y + p[2] * local[c].z;
    worldMatrix_[3] = p[0] * local[3].x + p[1] * local[3].y + p[2] * local[3].z + p[3];
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // A per-axis product that ignores rotation. With a parent scale of (2, 1, 1) and a child
    // turned 90 degrees about Z, this gives (2, 1, 1), though the child's own Y axis is the one
    // stretched.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    worldMatrix_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
  // Changes elsewhere raise the counter too, so WorldMayHaveChangedSince can report a change that
  // did not touch this transform, but does not miss one.
  worldBuiltStamp_ = CurrentChangeStamp();
  inverse_ = Inverse::Stale;
}

glm::mat4 Transform::localToWorldMatrix() const {
  RefreshWorld();
  return worldMatrix_;
}

glm::vec3 Transform::position() const {
  RefreshWorld();
  return glm::vec3(worldMatrix_[3]);
}

glm::quat Transform::rotation() const {
  RefreshWorld();
  return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
  RefreshWorld();
  return worldScale_;
}

glm::vec3 Transform::eulerAngles() const {
  return glm::degrees(glm::eulerAngles(rotation()));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  RefreshWorld();
  return glm::vec3(worldMatrix_ * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  RefreshWorld();
  if (inverse_ == Inverse::Stale) {
    // A scale of 0 on some axis anywhere up the chain leaves no inverse; such chains keep the
    // level-by-level form below, which maps that axis to 0.
    const bool invertible = worldScale_.x != 0.0f && worldScale_.y != 0.0f && worldScale_.z != 0.0f;
    if (invertible) worldInverse_ = glm::inverse(worldMatrix_);
    inverse_ = invertible ? Inverse::Valid : Inverse::Singular;
  }
  if (inverse_ == Inverse::Valid) return glm::vec3(worldInverse_ * glm::vec4(world, 1.0f));
  // Undoes the parent chain first, then this level's translation, rotation and scale, the reverse
  // of how they were applied. With scale (2, 0, 1), an unrotated offset of (4, 3, 5) becomes (2,
  // 0, 5).
  glm::vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = glm::inverse(localRotation_) * (p - localPosition_);
  auto safeDivide = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
  return {safeDivide(p.x, localScale_.x), safeDivide(p.y, localScale_.y),
          safeDivide(p.z, localScale_.z)};
}

void Transform::SetPosition(const glm::vec3& world) {
  Assign(localPosition_, parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const glm::quat& world) {
  glm::quat r = glm::normalize(world);
  // World rotation is parent * local, so the parent's inverse goes on the left. Normalizing again
  // keeps rounding from building up.
  Assign(localRotation_, parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : r);
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(glm::quat(glm::radians(degrees)));
}

// The order of the two calls does not matter: each conversion reads only the parent's placement.
void Transform::SetPositionAndRotation(const glm::vec3& world, const glm::quat& r) {
  SetPosition(world);
  SetRotation(r);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = worldUp;
  // Within about 0.8 degrees of parallel, up and dir no longer define a sideways axis, so +Z
  // stands in, as when looking straight up with the default up.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // Our frame is +Z forward; glm::quatLookAtLH builds exactly that.
  SetRotation(glm::quatLookAtLH(dir, up));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// Leaves the scene's root list alone; SetParent updates that itself.
void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  Touch();
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("scene: cannot parent '{}' under its own descendant '{}'", owner_->Path(),
               newParent->gameObject().Path());
    return;
  }
  if (newParent && &newParent->gameObject().scene() != &owner_->scene()) {
    Log::Error("scene: cannot parent '{}' under an object of another scene", owner_->Path());
    return;
  }
  // Read before the link changes, since afterwards these would be computed from the new parent.
  glm::vec3 worldPosition = position();
  glm::quat worldRotation = rotation();
  glm::vec3 worldScale = lossyScale();

  Scene& scene = owner_->scene();
  const bool wasRoot = parent_ == nullptr;
  DetachFromParent();
  if (wasRoot) scene.RemoveRoot(*owner_);
  parent_ = newParent;
  // For a former root DetachFromParent returned early, so this call is what marks the subtree
  // dirty.
  Touch();
  if (newParent) {
    newParent->children_.push_back(this);
  } else {
    scene.AddRoot(*owner_);
  }

  if (keepWorld) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    glm::vec3 parentScale = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
    // A world scale of 6 under a parent scale of 2 becomes 3; under a parent scale of 0 it stays
    // 6, as no local value could restore it.
    auto safeDivide = [](float v, float s) { return s != 0.0f ? v / s : v; };
    localScale_ = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                   safeDivide(worldScale.z, parentScale.z)};
    // localScale_ was written directly, without Assign, so the change has to be stamped here.
    Touch();
  }
  // Comes last, so Activate and Deactivate run with the parent, child list and placement already
  // final.
  std::vector<GameObject*> changed;
  owner_->RefreshActive(changed);
  if (!changed.empty()) {
    if (owner_->activeInHierarchy_) {
      scene.Activate(changed);
    } else {
      scene.Deactivate(changed);
    }
  }
}

// A top-level object also reports 0, so the result alone does not tell it from a first child.
std::size_t Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<std::size_t>(it - parent_->children_.begin());
}

// The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C. Placement
// does not depend on sibling order, so no stamp is taken.
void Transform::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  index = std::min(index, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(SIZE_MAX);
}

// Takes the first match at each level and does not back up to try a later sibling of the same
// name. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Skips empty segments, so "/Queue//0/" finds the same child as "Queue/0".
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->gameObject().name() == name && !child->gameObject().isDestroying()) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);  // NOLINT: lookup on a const path, result is mutable
}

}  // namespace sweetshop
