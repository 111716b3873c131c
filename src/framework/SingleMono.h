#pragma once
// SingleMono<T>: a scene component whose latest created instance is the instance. No search,
// no creation, no duplicate check: a second component replaces the first without notice.
// Derived classes that override Awake call SingleMono<T>::Awake() to register.
// GetInstance() is nullptr before the first registration and once the registered component
// has been destroyed. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sweetshop {

template <typename T>
class SingleMono : public Component {
 public:
  static T* GetInstance() { return instance.Get(); }

  void Awake() override { instance = static_cast<T*>(this); }

 protected:
  SingleMono() = default;
  static inline Ref<T> instance;
};

}  // namespace sweetshop
