#pragma once
// Placement of a GameObject: local position, rotation and scale relative to its parent, and
// the ordered list of its children.
//
// Axes: +X right, +Y up, +Z forward (the usual game-editor convention). A yaw of +90 degrees
// about +Y turns forward (+Z) to right (+X).
//
// World values are computed from the parent chain on demand and kept until this transform or
// a parent changes (a change marks the transform and all below it; see MarkWorldDirty).
// A Transform lives inside its GameObject and is never created or destroyed on its own.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sweetshop {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner), changeStamp_(NextChangeStamp()) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  // Local placement.
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  // A setter handed the value the transform already has changes nothing: no new change stamp,
  // no rebuild of world placements below it. Billboards and followers set theirs every frame.
  void SetLocalPosition(const glm::vec3& p) { Assign(localPosition_, p); }
  void SetLocalRotation(const glm::quat& r) { Assign(localRotation_, glm::normalize(r)); }
  void SetLocalScale(const glm::vec3& s) { Assign(localScale_, s); }
  // Euler angles in degrees (pitch about X, yaw about Y, roll about Z).
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World placement.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  glm::vec3 eulerAngles() const;
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& world, const glm::quat& rotation);
  void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }

  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
  }
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  // Turns so that forward points at `target` (world), keeping `worldUp` up where possible.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy. The parent pointer is valid while this transform lives: destroying a parent
  // destroys its children first.
  Transform* parent() const { return parent_; }
  Transform& root();
  // Re-parents (nullptr = scene top level). With keepWorld the world placement stays as it
  // was; otherwise the local values stay and the world placement follows the new parent.
  // The object joins the end of the new parent's children. Activation follows the new
  // parent (see GameObject). Refuses (with an error log) to parent under itself or a child.
  void SetParent(Transform* newParent, bool keepWorld = true);
  std::size_t childCount() const { return children_.size(); }
  Transform* GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
  }
  std::span<Transform* const> children() const { return children_; }
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsLastSibling();
  // Finds a descendant by a path of child names separated by '/' ("Queue/0"); nullptr if none.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  // Change stamps, from one counter that only grows: every change of local placement or
  // parent takes a new one. The world placement cannot have changed since CurrentChangeStamp()
  // returned s while HierarchyChangeStamp() <= s, so a watcher can skip rebuilding matrices.
  static std::uint64_t CurrentChangeStamp();
  std::uint64_t HierarchyChangeStamp() const {
    std::uint64_t newest = changeStamp_;
    for (const Transform* t = parent_; t; t = t->parent_)
      newest = std::max(newest, t->changeStamp_);
    return newest;
  }
  // The same promise without the walk up the chain, for a watcher that read the world
  // placement when it took s: false only when nothing above or here has changed since. (A
  // change marks this transform out of date, and the rebuild that follows notes the stamp.)
  bool WorldMayHaveChangedSince(std::uint64_t s) const {
    return worldDirty_ || worldBuiltStamp_ > s;
  }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachFromParent();
  static std::uint64_t NextChangeStamp();
  template <typename V>
  void Assign(V& field, const V& value) {
    if (field == value) return;
    field = value;
    Touch();
  }
  void Touch() {
    changeStamp_ = NextChangeStamp();
    MarkWorldDirty();
  }
  // A dirty transform's descendants are all dirty too, so marking stops at the first one that
  // already is: moving an object every frame costs one walk of its subtree per read, not per move.
  void MarkWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* child : children_) child->MarkWorldDirty();
  }
  // Brings the world cache up to date (the parent's first).
  void RefreshWorld() const {
    if (worldDirty_) RebuildWorld();
  }
  void RebuildWorld() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint64_t changeStamp_;
  // World placement as of the last rebuild; valid while !worldDirty_. Main thread only, like
  // the rest of the scene.
  mutable bool worldDirty_ = true;
  mutable std::uint64_t worldBuiltStamp_ = 0;  // CurrentChangeStamp() at the last rebuild
  mutable glm::mat4 worldMatrix_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldScale_{1.0f};
  // The inverse of worldMatrix_, made on the first InverseTransformPoint after a rebuild.
  enum class Inverse : std::uint8_t { Stale, Valid, Singular };
  mutable Inverse inverse_ = Inverse::Stale;
  mutable glm::mat4 worldInverse_{1.0f};
};

}  // namespace sweetshop
