#pragma once
// GlobalSingleton<T>: a scene component with one instance per class that survives scene loads.
//
//   class SaveManager : public GlobalSingleton<SaveManager> {
//     void Awake() override { GlobalSingleton::Awake(); Load(); }
//   };
//
// Creation step (Awake, run by the engine; overridable, an override that skips the base step
// skips registration):
//   - no live instance: this component becomes the instance and its object survives scene loads;
//   - another live instance: warning "<full class name>单例重复！" and this component (only the
//     component, not its object) is destroyed;
//   - already the instance: nothing.
// Destruction step (OnDestroy): the registration is cleared when the destroyed component is
// the registered one. A rejected duplicate leaves the registration alone, so the survivor is
// never searched for again and its creation step does not run a second time.
//
// Instance(): a live instance is returned as it is. Otherwise, under the class's lock, the
// current scene is searched for an active component of class T, and when there is none a new
// object named after the class (short name) gets a new T. The lock is released, then the
// stored component's creation step runs once more (the most derived Awake), and it is
// returned. Creation steps must therefore be safe to run twice: a component created here runs
// it inside AddComponent and again from Instance(); a component found before the engine ran
// its Awake runs it from here first and from the engine later, and (being registered by then)
// is not marked to survive scene loads.
//
// "Live" means the component has not been destroyed and no destruction is pending for it.
// Main thread only; the lock is recursive so a creation step may itself ask for Instance().

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "framework/TypeName.h"

#include <cassert>
#include <mutex>

namespace sweetshop {

template <typename T>
class GlobalSingleton : public Component {
 public:
  // Never empty while a scene is current (asserts and returns nullptr without one).
  static T* Instance() {
    if (T* live = Live()) return live;
    T* stored = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(locked);
      if (!Live()) {
        Scene* scene = Scene::Current();
        assert(scene != nullptr && "GlobalSingleton::Instance needs a current scene");
        if (scene == nullptr) return nullptr;
        instance = scene->FindObjectOfType<T>();
        if (!Live()) {
          GameObject* object = scene->CreateObject(ClassShortName<T>());
          T* created = object->AddComponent<T>();
          instance = created;
        }
      }
      stored = instance.Get();
    }
    stored->Awake();
    return stored;
  }

  void Awake() override {
    T* self = static_cast<T*>(this);
    T* current = Live();
    if (current == nullptr) {
      instance = self;
      scene().DontDestroyOnLoad(&gameObject());
      return;
    }
    if (current != self) {
      Log::Warning(ClassFullName<T>() + "单例重复！");
      scene().Destroy(this);
    }
  }

  void OnDestroy() override {
    if (instance.Get() == static_cast<T*>(this)) instance.Reset();
  }

 protected:
  GlobalSingleton() = default;

  // The registered component, or nullptr when it is gone or about to go.
  static T* Live() {
    T* current = instance.Get();
    return current != nullptr && !current->isDestroying() ? current : nullptr;
  }

  static inline Ref<T> instance;
  static inline std::recursive_mutex locked;
};

}  // namespace sweetshop
