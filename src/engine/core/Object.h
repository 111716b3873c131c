#pragma once
// Engine objects and the handles that refer to them.
//
// Every GameObject and Component derives from Object. An Object owns one slot in the handle
// table for its whole life; the slot's generation changes when the object is deleted, so a
// Ref<T> taken earlier reads as empty from then on. This is how game code recognises "a
// component the engine has already destroyed": a Ref can never dangle.
//
// A Ref empties when the engine actually deletes its target (at the end of the frame for
// Destroy, at once for DestroyImmediate), not when destruction is requested. Main thread only.

#include <cstdint>
#include <functional>
#include <type_traits>

namespace sweetshop {

struct HandleId {
  std::uint32_t index = 0;  // 0 is never a live slot
  std::uint32_t generation = 0;
  friend bool operator==(HandleId, HandleId) = default;
};

class Object;

namespace detail {
// The handle table's slots, read inline: every Ref read comes here, many thousand times a frame.
struct HandleSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
  std::uint32_t nextFree = 0;
};
struct HandleSlots {
  const HandleSlot* data = nullptr;  // slot 0 stays empty
  std::uint32_t count = 0;
};
extern constinit HandleSlots gHandleSlots;  // kept current by the table (Object.cpp)

inline Object* ResolveHandle(HandleId id) {
  if (id.index >= gHandleSlots.count) return nullptr;
  const HandleSlot& slot = gHandleSlots.data[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}
}  // namespace detail

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  HandleId handleId() const { return handle_; }

 protected:
  Object();

 private:
  HandleId handle_;
};

// A weak, checked reference to an Object of type T (or a class derived from it).
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
  Ref(T* target) : id_(target ? AsObject(target)->handleId() : HandleId{}) {}  // NOLINT
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

  // The target, or nullptr once it has been deleted (or when the Ref was never set).
  T* Get() const {
    Object* object = detail::ResolveHandle(id_);
    return object ? static_cast<T*>(object) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsAlive() const { return Get() != nullptr; }
  void Reset() { id_ = {}; }

  HandleId id() const { return id_; }
  // Compares identity, not liveness: two Refs to the same deleted object stay equal.
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  static const Object* AsObject(const T* target) { return target; }
  HandleId id_;
};

// A checked downcast of a Ref (dynamic type test).
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace sweetshop

template <>
struct std::hash<sweetshop::HandleId> {
  std::size_t operator()(sweetshop::HandleId id) const noexcept {
    // Mixed in 64 bits: size_t has only 32 in WebAssembly.
    return static_cast<std::size_t>((std::uint64_t{id.generation} << 32) ^ id.index);
  }
};
template <typename T>
struct std::hash<sweetshop::Ref<T>> {
  std::size_t operator()(const sweetshop::Ref<T>& ref) const noexcept {
    return std::hash<sweetshop::HandleId>()(ref.id());
  }
};
