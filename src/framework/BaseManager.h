#pragma once
// BaseManager<T>: a plain (non-component) object with one instance per class, constructed
// with T's no-argument constructor at the first GetInstance() and alive for the rest of the
// run; nothing replaces it. Its contents are reset by its own clearing operations.
//
//   class EventCenter : public BaseManager<EventCenter> { ... };
//   EventCenter::GetInstance().EventTrigger(EventTypes::SetWork);
//
// A class with a private constructor befriends BaseManager<T>. Main thread only.

#include <memory>

namespace sweetshop {

template <typename T>
class BaseManager {
 public:
  static T& GetInstance() {
    if (!instance) instance.reset(new T());
    return *instance;
  }

 protected:
  BaseManager() = default;
  ~BaseManager() = default;

  static inline std::unique_ptr<T> instance;
};

}  // namespace sweetshop
