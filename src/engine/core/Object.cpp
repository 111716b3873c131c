#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace sweetshop {

namespace detail {
constinit HandleSlots gHandleSlots;
}  // namespace detail

namespace {

using detail::HandleSlot;

// Slots are recycled through a free list; generations make recycled slots safe.
struct HandleTable {
  std::vector<HandleSlot> slots{HandleSlot{}};  // slot 0 stays empty
  std::uint32_t freeHead = 0;

  HandleTable() { Publish(); }
  ~HandleTable() { detail::gHandleSlots = {}; }
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  void Publish() {
    detail::gHandleSlots = {slots.data(), static_cast<std::uint32_t>(slots.size())};
  }

  HandleId Acquire(Object* object) {
    std::uint32_t index = freeHead;
    if (index != 0) {
      freeHead = slots[index].nextFree;
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back(HandleSlot{});
      Publish();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
  }

  void Release(HandleId id) {
    assert(id.index < slots.size() && slots[id.index].generation == id.generation);
    HandleSlot& slot = slots[id.index];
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

Object::Object() : handle_(Table().Acquire(this)) {}
Object::~Object() {
  Table().Release(handle_);
}

}  // namespace sweetshop
