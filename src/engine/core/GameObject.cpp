/*
 * Attaches components to a scene node and keeps its active state in step with its parents. Attach
 * links a component to its object and registers it with the scene before any of its hooks can run.
 * SetActive first updates the flags of the whole subtree, then hands the changed objects to the
 * scene.
 */
#include "engine/core/GameObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"

namespace sweetshop {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

std::string GameObject::Path() const {
  std::string path = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) {
    path.insert(0, 1, '/');
    path.insert(0, t->gameObject().name());
  }
  return path;
}

const ComponentInfo* GameObject::LookUpInfo(const std::type_info& type) {
  return ComponentRegistry::Find(type);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component, int executionOrder,
                                    const ComponentInfo* info) {
  Component* raw = component.get();
  Attach(std::move(component), executionOrder, info,
         info ? info->hooks : static_cast<std::uint8_t>(kAllHooks));
  return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component, int executionOrder,
                        const ComponentInfo* info, std::uint8_t hooks) {
  Component& c = *component;
  c.gameObject_ = this;
  c.executionOrder_ = info ? info->executionOrder : executionOrder;
  c.info_ = info;
  c.hooks_ = hooks;
  if (hooks & kHookTrigger) ++triggerListeners_;
  if (hooks & kHookTriggerStay) ++triggerStayListeners_;
  components_.push_back(std::move(component));
  scene_->RegisterComponent(c);
  // While a batch is open the object is only queued, and Awake is not called here.
  if (activeInHierarchy_ && scene_->batchDepth_ > 0) {
    scene_->batched_.emplace_back(this);
  } else if (activeInHierarchy_) {
    // Only the new component is created; the others have run their hooks already.
    c.awoken_ = true;
    c.Awake();
    // Awake may have disabled the component, deactivated the object or begun destruction, so all
    // three are checked again.
    if (c.enabled_ && activeInHierarchy_ && !c.destroying_) scene_->EnableComponent(c);
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  std::vector<GameObject*> changed;
  RefreshActive(changed);
  // Under an inactive parent only activeSelf_ flips: the list stays empty and no hooks run.
  if (changed.empty()) return;
  // A descendant changes only if this object did, and in the same direction, so this one flag
  // decides for the whole list.
  if (activeInHierarchy_) {
    scene_->Activate(changed);
  } else {
    scene_->Deactivate(changed);
  }
}

void GameObject::RefreshActive(std::vector<GameObject*>& changed) {
  const Transform* parent = transform_.parent();
  bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
  bool now = activeSelf_ && parentActive && !isTemplate_;
  if (now != activeInHierarchy_) {
    // Set before the recursion below, because each child reads its parent's flag.
    activeInHierarchy_ = now;
    changed.push_back(this);
  }
  for (Transform* child : transform_.children()) child->gameObject().RefreshActive(changed);
}

}  // namespace sweetshop
