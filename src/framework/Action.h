#pragma once
// Action<Args...>: an operation bound to its receiving object, the listener type of the event
// center and of the frame hub.
//
// Two actions are equal when they call the same operation on the same object; a component
// removes a registration by building a new action from the same object and operation:
//
//   EventCenter::GetInstance().AddEventListener(EventTypes::SetWork, Action<>(this,
//   &StaffController::SetWork));
//   EventCenter::GetInstance().RemoveEventListener(EventTypes::SetWork, Action<>(this,
//   &StaffController::SetWork));
//
// Receivers:
//   - an engine Object (a component, a GameObject) is held by handle: once the engine has
//     deleted it the action does nothing and IsAlive() is false, so a listener left behind
//     by a destroyed component can never call into freed memory;
//   - any other object is held by address and must outlive every list it is registered in.
// Copies share one immutable binding; copying allocates nothing.

#include "engine/core/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace sweetshop {

template <typename... Args>
class Action {
 public:
  // Empty: calling does nothing; equal only to another empty action.
  Action() = default;

  // `operation` of `receiver` (a member of R or of one of its bases).
  template <typename R, typename C>
  requires std::is_base_of_v<C, R> Action(R* receiver, void (C::*operation)(Args...))
      : impl_(MakeMember<R, void (C::*)(Args...)>(receiver, operation)) {}
  template <typename R, typename C>
  requires std::is_base_of_v<C, R> Action(R* receiver, void (C::*operation)(Args...) const)
      : impl_(MakeMember<R, void (C::*)(Args...) const>(receiver, operation)) {}

  // A free function; equal to other actions of the same function.
  Action(void (*function)(Args...))  // NOLINT(google-explicit-constructor): reads like a delegate
      : impl_(function ? std::make_shared<FunctionImpl>(function) : nullptr) {}

  // A callable with an explicit identity: equal to any action with the same owner and name.
  // An Object owner is held by handle (the action goes quiet once it is deleted).
  static Action Keyed(const Object* owner, std::string name, std::function<void(Args...)> call) {
    Action a;
    a.impl_ = std::make_shared<KeyedImpl>(Ref<Object>(const_cast<Object*>(owner)), nullptr,
                                          std::move(name), std::move(call));
    return a;
  }
  static Action Keyed(const void* owner, std::string name, std::function<void(Args...)> call) {
    Action a;
    a.impl_ = std::make_shared<KeyedImpl>(Ref<Object>(), owner, std::move(name), std::move(call));
    return a;
  }

  // Calls the operation; does nothing when empty or when the Object receiver is gone.
  void operator()(Args... args) const {
    if (impl_) impl_->Call(std::forward<Args>(args)...);
  }
  bool empty() const { return impl_ == nullptr; }
  // False when empty or when an Object receiver has been deleted.
  bool IsAlive() const { return impl_ != nullptr && impl_->IsAlive(); }

  friend bool operator==(const Action& a, const Action& b) {
    if (a.impl_ == b.impl_) return true;
    if (!a.impl_ || !b.impl_) return false;
    return a.impl_->Equals(*b.impl_);
  }

 private:
  struct Impl {
    virtual ~Impl() = default;
    virtual void Call(Args... args) const = 0;
    virtual bool Equals(const Impl& other) const = 0;
    virtual bool IsAlive() const = 0;
  };

  template <typename R, typename M>
  struct MemberImpl final : Impl {
    static constexpr bool kHeld = std::is_base_of_v<Object, R>;
    using Holder = std::conditional_t<kHeld, Ref<R>, R*>;
    MemberImpl(R* r, M m) : receiver(r), operation(m) {}
    R* Receiver() const {
      if constexpr (kHeld) {
        return receiver.Get();
      } else {
        return receiver;
      }
    }
    void Call(Args... args) const override {
      if (R* r = Receiver()) (r->*operation)(std::forward<Args>(args)...);
    }
    bool Equals(const Impl& other) const override {
      auto* o = dynamic_cast<const MemberImpl*>(&other);
      return o != nullptr && o->receiver == receiver && o->operation == operation;
    }
    bool IsAlive() const override { return Receiver() != nullptr; }
    Holder receiver;
    M operation;
  };

  struct FunctionImpl final : Impl {
    explicit FunctionImpl(void (*f)(Args...)) : function(f) {}
    void Call(Args... args) const override { function(std::forward<Args>(args)...); }
    bool Equals(const Impl& other) const override {
      auto* o = dynamic_cast<const FunctionImpl*>(&other);
      return o != nullptr && o->function == function;
    }
    bool IsAlive() const override { return true; }
    void (*function)(Args...);
  };

  struct KeyedImpl final : Impl {
    KeyedImpl(Ref<Object> o, const void* a, std::string n, std::function<void(Args...)> c)
        : object(o), address(a), name(std::move(n)), call(std::move(c)) {}
    void Call(Args... args) const override {
      if (!IsAlive() || !call) return;
      call(std::forward<Args>(args)...);
    }
    bool Equals(const Impl& other) const override {
      auto* o = dynamic_cast<const KeyedImpl*>(&other);
      return o != nullptr && o->object == object && o->address == address && o->name == name;
    }
    bool IsAlive() const override {
      return address != nullptr || object.id().index == 0 || object.IsAlive();
    }
    Ref<Object> object;
    const void* address;
    std::string name;
    std::function<void(Args...)> call;
  };

  template <typename R, typename M>
  static std::shared_ptr<const Impl> MakeMember(R* receiver, M operation) {
    if (receiver == nullptr || operation == nullptr) return nullptr;
    return std::make_shared<MemberImpl<R, M>>(receiver, operation);
  }

  std::shared_ptr<const Impl> impl_;
};

}  // namespace sweetshop
