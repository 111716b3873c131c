#pragma once
// The registry of component classes that scene files, prefabs and template copies can name.
// Each library registers its classes once at start-up (RegisterEngineComponents(), the
// game's RegisterGameComponents()); registration is explicit because self-registering
// statics are dropped from static libraries by the linker.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace sweetshop {

struct ComponentInfo {
  std::string name;
  std::type_index type = typeid(void);
  int executionOrder = 0;
  std::uint8_t hooks = kAllHooks;  // ComponentHook bits
  std::unique_ptr<Component> (*create)() = nullptr;
  // Throws FieldError for a wrong type or an unresolved reference; unknown keys are the
  // caller's check (FieldReader::RejectUnknown).
  void (*read)(Component&, FieldReader&) = nullptr;
  void (*write)(Component&, FieldWriter&) = nullptr;
  void (*copy)(const Component& from, Component& to, const CloneMap& map) = nullptr;
};

namespace ComponentRegistry {

const ComponentInfo* Find(std::string_view name);
const ComponentInfo* Find(const std::type_info& type);
void Add(ComponentInfo info);  // a second class under one name replaces the first
std::vector<const ComponentInfo*> All();

template <typename T>
void Register(std::string name) {
  ComponentInfo info;
  info.name = std::move(name);
  info.type = typeid(T);
  info.executionOrder = ExecutionOrderOf<T>();
  info.hooks = HooksOf<T>();
  info.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  if constexpr (Describable<T>) {
    info.read = [](Component& c, FieldReader& r) { static_cast<T&>(c).Describe(r); };
    info.write = [](Component& c, FieldWriter& w) { static_cast<T&>(c).Describe(w); };
    info.copy = [](const Component& from, Component& to, const CloneMap& map) {
      std::vector<const void*> fields;
      FieldCollector collector(fields);
      const_cast<T&>(static_cast<const T&>(from)).Describe(collector);
      FieldCopier copier(fields, map);
      static_cast<T&>(to).Describe(copier);
    };
  } else {
    info.read = [](Component&, FieldReader&) {};
    info.write = [](Component&, FieldWriter&) {};
    info.copy = [](const Component&, Component&, const CloneMap&) {};
  }
  Add(std::move(info));
}

}  // namespace ComponentRegistry
}  // namespace sweetshop
