#pragma once
// SingleAutoMono<T>: a scene component made on demand. GetInstance() returns the registered
// component while it lives; otherwise it makes a new object in the current scene named after
// the class (full name), adds a T to it, registers it and marks the object to survive scene
// loads. Components of class T placed in a scene are not registered (the base has no creation
// step). Never empty while a scene is current (asserts and returns nullptr without one).
// Main thread only.

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "framework/TypeName.h"

#include <cassert>

namespace sweetshop {

template <typename T>
class SingleAutoMono : public Component {
 public:
  static T* GetInstance() {
    if (T* live = instance.Get()) return live;
    Scene* scene = Scene::Current();
    assert(scene != nullptr && "SingleAutoMono::GetInstance needs a current scene");
    if (scene == nullptr) return nullptr;
    GameObject* object = scene->CreateObject(ClassFullName<T>());
    T* created = object->AddComponent<T>();
    instance = created;
    scene->DontDestroyOnLoad(object);
    return created;
  }

 protected:
  SingleAutoMono() = default;
  static inline Ref<T> instance;
};

}  // namespace sweetshop
