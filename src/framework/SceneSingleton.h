#pragma once
// SceneSingleton<T>: a scene component with one instance per class, living as long as its
// scene (no survival across scene loads).
//
// Creation step (Awake; overridable): no live instance: register this component; another live
// instance: destroy this component silently; already the instance: nothing.
// Destruction step (OnDestroy): clears the registration when the destroyed component is the
// registered one (a rejected duplicate leaves the survivor registered).
//
// Instance(): as GlobalSingleton<T>::Instance() without making a new object: a live instance
// is returned; otherwise the current scene is searched (under the class's lock) for an active
// component of class T, its creation step runs (the most derived Awake, after the lock is
// released) and it is returned. A scene without such a component yields nullptr with a
// warning "framework: no <class> in the scene"; every scene that uses such a class holds one.
// Main thread only.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "framework/TypeName.h"

#include <mutex>

namespace sweetshop {

template <typename T>
class SceneSingleton : public Component {
 public:
  static T* Instance() {
    if (T* live = Live()) return live;
    T* stored = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(locked);
      if (!Live()) {
        Scene* scene = Scene::Current();
        if (scene != nullptr) instance = scene->FindObjectOfType<T>();
      }
      stored = Live();
    }
    SWEETSHOP_GUARD_NOT_NULL_V(stored, nullptr, Warning, "framework: no {} in the scene",
                               ClassFullName<T>());
    stored->Awake();
    return stored;
  }

  void Awake() override {
    T* self = static_cast<T*>(this);
    T* current = Live();
    if (current == nullptr) {
      instance = self;
      return;
    }
    if (current != self) scene().Destroy(this);
  }

  void OnDestroy() override {
    if (instance.Get() == static_cast<T*>(this)) instance.Reset();
  }

 protected:
  SceneSingleton() = default;

  static T* Live() {
    T* current = instance.Get();
    return current != nullptr && !current->isDestroying() ? current : nullptr;
  }

  static inline Ref<T> instance;
  static inline std::recursive_mutex locked;
};

}  // namespace sweetshop
