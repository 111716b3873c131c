/*
 * Keeps one process-wide table of component classes, searchable by name or by C++ type. The name
 * map owns each ComponentInfo and the type map only points into it, so Add fills the name map
 * first. A lookup that finds nothing returns null.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <unordered_map>

namespace sweetshop {
namespace {

struct Registry {
  std::map<std::string, std::unique_ptr<ComponentInfo>, std::less<>> byName;
  std::unordered_map<std::type_index, ComponentInfo*> byType;
};

Registry& TheRegistry() {
  // Built on the first call, so code that registers during start-up cannot reach it unconstructed.
  static Registry registry;
  return registry;
}

}  // namespace

namespace ComponentRegistry {

const ComponentInfo* Find(std::string_view name) {
  auto& byName = TheRegistry().byName;
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second.get();
}

const ComponentInfo* Find(const std::type_info& type) {
  auto& byType = TheRegistry().byType;
  auto it = byType.find(std::type_index(type));
  return it == byType.end() ? nullptr : it->second;
}

void Add(ComponentInfo info) {
  Registry& registry = TheRegistry();
  auto& slot = registry.byName[info.name];
  if (slot) {
    *slot = std::move(info);  // keep the address: components point at their info
  } else {
    slot = std::make_unique<ComponentInfo>(std::move(info));
  }
  registry.byType[slot->type] = slot.get();
}

std::vector<const ComponentInfo*> All() {
  std::vector<const ComponentInfo*> out;
  // byName is sorted, so the result is in name order, not registration order.
  for (const auto& [name, info] : TheRegistry().byName) out.push_back(info.get());
  return out;
}

}  // namespace ComponentRegistry

}  // namespace sweetshop
