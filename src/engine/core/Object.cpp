#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace sweetshop {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
  std::uint32_t nextFree = 0;
};

// Slots are recycled through a free list; generations make recycled slots safe.
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
  std::uint32_t freeHead = 0;

  HandleId Acquire(Object* object) {
    std::uint32_t index = freeHead;
    if (index != 0) {
      freeHead = slots[index].nextFree;
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back(Slot{});
    }
    slots[index].object = object;
    return {index, slots[index].generation};
  }

  void Release(HandleId id) {
    assert(id.index < slots.size() && slots[id.index].generation == id.generation);
    Slot& slot = slots[id.index];
    slot.object = nullptr;
    // Generation 0 is reserved for "never set"; skip it when the counter wraps.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    slot.nextFree = freeHead;
    freeHead = id.index;
  }
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

namespace detail {
Object* ResolveHandle(HandleId id) {
  if (id.index == 0) return nullptr;
  const auto& slots = Table().slots;
  if (id.index >= slots.size()) return nullptr;
  const Slot& slot = slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}
}  // namespace detail

Object::Object() : handle_(Table().Acquire(this)) {}
Object::~Object() {
  Table().Release(handle_);
}

}  // namespace sweetshop
