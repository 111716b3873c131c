#pragma once
// GameObject: a node of the scene graph. It has a name, a tag, its own active flag, a
// Transform and an ordered list of components. Objects are created and owned by the Scene.
//
// Activation: an object is active in the scene when it and every parent are active. Changing
// that (SetActive, re-parenting, instantiation) runs the affected components' Awake/OnEnable or
// OnDisable before the call returns. Template objects (prefab assets) are never active.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

class Scene;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  bool isTemplate() const { return isTemplate_; }
  bool isDestroying() const { return destroying_; }
  bool survivesSceneLoad() const { return survivesSceneLoad_; }
  // "A/B/C": the names from the top level down.
  std::string Path() const;

  // Adds a component; on an active object its Awake and OnEnable run before this returns.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), ExecutionOrderOf<T>(), LookUpInfo(typeid(T)), HooksOf<T>());
    return raw;
  }
  // Adds a component made elsewhere (the registry's factories); its hooks are the info's, or
  // all of them without one.
  Component* AddComponent(std::unique_ptr<Component> component, int executionOrder,
                          const ComponentInfo* info);

  std::span<const std::unique_ptr<Component>> components() const { return components_; }
  // Whether a component here overrides a trigger hook (the physics world skips the others).
  bool hasTriggerListener() const { return triggerListeners_ > 0; }
  bool hasTriggerStayListener() const { return triggerStayListeners_ > 0; }
  // How many of them, among components() as it is now.
  std::uint32_t triggerListenerCount() const { return triggerListeners_; }
  std::uint32_t triggerStayListenerCount() const { return triggerStayListeners_; }

  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroying_) continue;
      if (auto* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (c->destroying_) continue;
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // This object first, then its descendants depth first in child order. Inactive objects are
  // skipped unless includeInactive.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children()) {
      if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (Transform* child : transform_.children())
      child->gameObject().GetComponentsInChildren(out, includeInactive);
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // This object first, then its parents upwards.
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    }
    return nullptr;
  }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  GameObject(Scene& scene, std::string name);
  static const ComponentInfo* LookUpInfo(const std::type_info& type);
  void Attach(std::unique_ptr<Component> component, int executionOrder, const ComponentInfo* info,
              std::uint8_t hooks);
  // Recomputes activeInHierarchy for this subtree and collects the objects that changed.
  void RefreshActive(std::vector<GameObject*>& changed);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroying_ = false;
  bool survivesSceneLoad_ = false;
  std::size_t storageIndex_ = 0;            // in Scene::objects_
  std::uint32_t triggerListeners_ = 0;      // components with kHookTrigger
  std::uint32_t triggerStayListeners_ = 0;  // components with kHookTriggerStay
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace sweetshop
