#pragma once
// Component: the base of every game and engine behaviour on a GameObject.
//
// Lifecycle (see Scene.h for the frame):
//   Awake      once, the first time the object becomes active in the scene, inside the call
//              that activated it (SetActive, Instantiate, AddComponent on an active object,
//              scene load). Runs whether or not the component is enabled.
//   OnEnable   right after Awake, and every later time the component becomes enabled on an
//              active object.
//   Start      once, in the next start phase, before the first Update; only while enabled.
//   Update / LateUpdate   every frame while started, enabled and on an active object.
//   OnTriggerEnter/Stay/Exit   physics contacts; only while enabled on an active object.
//   OnDisable  when it stops being enabled-and-active (disabled, object deactivated, destroyed).
//   OnDestroy  once, when it is deleted, if Awake ran.
// Within one activation, one start phase or one update phase, components run in order of
// their class's execution order (T::kExecutionOrder, default 0), then of creation.
//
// Timed behaviour (routines, invocations) belongs to the component: it keeps running while the
// component is disabled or its object inactive, and ends when the component is destroyed.

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Timeline.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sweetshop {

class Collider;
class GameObject;
class Scene;
class Transform;
struct ComponentInfo;

// The frame hooks a class overrides. The scene calls Update and LateUpdate, and the physics
// world delivers trigger reports, only to components whose class overrides them, so the many
// components that never do (colliders, renderers, labels) cost nothing per frame.
enum ComponentHook : std::uint8_t {
  kHookUpdate = 1,
  kHookLateUpdate = 2,
  kHookTrigger = 4,      // any of OnTriggerEnter, OnTriggerStay, OnTriggerExit
  kHookTriggerStay = 8,  // OnTriggerStay, which most trigger listeners leave alone
  kAllHooks = kHookUpdate | kHookLateUpdate | kHookTrigger | kHookTriggerStay,
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object that is active in the scene.
  bool isActiveAndEnabled() const;
  bool isDestroying() const { return destroying_; }

  int executionOrder() const { return executionOrder_; }
  std::uint64_t creationIndex() const { return creationIndex_; }
  const ComponentInfo* info() const { return info_; }
  std::uint8_t hooks() const { return hooks_; }  // ComponentHook bits of its class
  std::string_view typeName() const;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Routines. The first step runs before StartRoutine returns.
  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string name, Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopRoutine(std::string_view name);  // every routine started under this name
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  // Named invocations, in seconds of game time.
  void Invoke(std::string name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string name, float firstDelay, float period, std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

 private:
  friend class GameObject;
  friend class Scene;
  void Track(TaskRef task);
  void PruneTasks() const;
  void CancelTasks(bool routines, bool invocations, std::string_view name, bool byName);

  GameObject* gameObject_ = nullptr;
  const ComponentInfo* info_ = nullptr;
  int executionOrder_ = 0;
  std::uint8_t hooks_ = kAllHooks;
  std::uint64_t creationIndex_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;
  std::size_t registryIndex_ = 0;  // in Scene::allComponents_
  std::uint32_t classSlot_ = 0;    // Scene::classMembers_[classSlot_][classIndex_]
  std::size_t classIndex_ = 0;
  // In Scene::updaters_ / lateUpdaters_; SIZE_MAX until merged or when the class lacks the hook.
  std::size_t updateIndex_ = SIZE_MAX;
  std::size_t lateUpdateIndex_ = SIZE_MAX;
  mutable std::vector<TaskRef> tasks_;
};

// ComponentHook bits of class T.
template <typename T>
constexpr std::uint8_t HooksOf() {
  std::uint8_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
    hooks |= kHookLateUpdate;
  using TriggerHook = void (Component::*)(Collider&);
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
    hooks |= kHookTrigger;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>)
    hooks |= kHookTriggerStay;
  return hooks;
}

namespace component_detail {
// Whether objects of class `type` are a T, as remembered for T (a small table; a clash only
// costs a fresh dynamic_cast).
struct CastAnswer {
  const std::type_info* type = nullptr;
  bool is = false;
};
template <typename T>
CastAnswer& RememberedAnswer(const std::type_info& type) {
  // Type records lie a few bytes apart, so their addresses are mixed (Fibonacci hashing) before
  // they pick a slot: taken as they are, a handful of classes asked about every frame kept
  // evicting one another.
  constexpr int kSlotBits = 8;
  thread_local std::array<CastAnswer, std::size_t{1} << kSlotBits> answers{};
  const std::uint64_t mixed =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&type)) * 0x9E3779B97F4A7C15ull;
  return answers[mixed >> (64 - kSlotBits)];
}
template <typename T, typename C>
T* Cast(C* component) {
  if (component == nullptr) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>) {
    const std::type_info& type = typeid(*component);
    CastAnswer& answer = RememberedAnswer<std::remove_cv_t<T>>(type);
    if (answer.type != &type) {
      answer.type = &type;
      answer.is = dynamic_cast<T*>(component) != nullptr;
    }
    return answer.is ? static_cast<T*>(component) : nullptr;
  } else {
    return dynamic_cast<T*>(component);
  }
}
}  // namespace component_detail

// dynamic_cast<T*>(component), with the answer remembered per class: whether a component is a
// T depends only on its class, and lookups by type (GetComponent, the widget walks) ask it of
// every component they pass, many times a frame. Casts to interfaces that are not components
// (cross-casts) are not remembered.
template <typename T>
T* ComponentCast(Component* component) {
  return component_detail::Cast<T>(component);
}
template <typename T>
const T* ComponentCast(const Component* component) {
  return component_detail::Cast<const T>(component);
}

// A class's execution order: T::kExecutionOrder when declared, else 0.
template <typename T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires { T::kExecutionOrder; }) {
    return T::kExecutionOrder;
  } else {
    return 0;
  }
}

}  // namespace sweetshop
