#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace sweetshop {

using namespace physics_detail;

namespace {

// Exactly the trigger volumes carry this flag (set in Build, PhysicsWorldSync.cpp), so
// manifolds of two solid colliders are passed over without looking at their records.
bool IsTriggerObject(const btCollisionObject* object) {
  return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace

// ---- measuring, during the step -------------------------------------------------------------

void TriggerAwareDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                          const btDispatcherInfo& info) {
  const auto& self = static_cast<const TriggerAwareDispatcher&>(dispatcher);
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (IsTriggerObject(a) || IsTriggerObject(b)) {
    self.measure_(self.owner_, *a, *b);
    return;
  }
  defaultNearCallback(pair, dispatcher, info);
}

const btConvexShape& PhysicsWorld::Impl::OverlapShape(const Record& r) {
  return r.exactBox ? *r.exactBox : static_cast<const btConvexShape&>(*r.shape);
}

void PhysicsWorld::Impl::MeasurePair(const btCollisionObject& a, const btCollisionObject& b) {
  const Record* ra = RecordOfSlot(a.getUserIndex());
  const Record* rb = RecordOfSlot(b.getUserIndex());
  if (!ra || !rb) return;
  // Neither moved: the pair keeps what it had (KeepUnchangedPairs).
  if (ra->measureThrough < steps && rb->measureThrough < steps) return;
  MeasureMovedPair(ra, rb, a, b);
}

void PhysicsWorld::Impl::MeasureMovedPair(const Record* ra, const Record* rb,
                                          const btCollisionObject& a, const btCollisionObject& b) {
  if (!ra->isTrigger && !rb->isTrigger) return;
  if (ra->object3d.get() != &a || rb->object3d.get() != &b) return;
  if (!ra->reportable || !rb->reportable) return;
  if (ra > rb) std::swap(ra, rb);
  const auto slotA = static_cast<std::uint64_t>(ra - records.data());
  const auto slotB = static_cast<std::uint64_t>(rb - records.data());
  const Pair pair{slotA << 32 | slotB, ra->serial, rb->serial};
  bool meet;
  if (ra->exactBox && rb->exactBox) {
    meet = BoxesMeet(ra->exactBox->getHalfExtentsWithMargin(), ra->object3d->getWorldTransform(),
                     rb->exactBox->getHalfExtentsWithMargin(), rb->object3d->getWorldTransform());
  } else {
    meet = ConvexShapesMeet(OverlapShape(*ra), ra->object3d->getWorldTransform(), OverlapShape(*rb),
                            rb->object3d->getWorldTransform());
  }
  if (meet) currentPairs.push_back(pair);
}

void PhysicsWorld::Impl::MeasureTriggerPair(void* self, const btCollisionObject& a,
                                            const btCollisionObject& b) {
  static_cast<Impl*>(self)->MeasurePair(a, b);
}

void PhysicsWorld::Impl::KeepUnchangedPairs() {
  // Two colliders that stand where they stood overlap as they did, and their bounds still meet,
  // so the broadphase still holds their pair: no need to look it up among the measured ones.
  // Only marked here: the diff takes them over.
  keptPairs.resize(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    const Record& a = records[p.a()];
    const Record& b = records[p.b()];
    keptPairs[i] = a.measureThrough < steps && b.measureThrough < steps && a.serial == p.serialA &&
                   b.serial == p.serialB && a.reportable && b.reportable;
  }
}

// ---- diff and report, after the step --------------------------------------------------------

bool PhysicsWorld::Impl::PairLive(const Pair& p) const {
  const Record& a = records[p.a()];
  const Record& b = records[p.b()];
  if (a.serial != p.serialA || b.serial != p.serialB || !a.inUse || !b.inUse) return false;
  // Without a destroy mark since the sync, the flags it set still hold: a collider switched
  // off or deactivated since has left the world.
  if (scene.destroyMarks() == seenDestroyMarks) return a.reportable && b.reportable;
  return Reportable(a) && Reportable(b);
}

void PhysicsWorld::Impl::CollectOverlaps() {
  // Within one step a slot holds one collider, so the key alone orders this step's pairs.
  std::sort(currentPairs.begin(), currentPairs.end(),
            [](const Pair& x, const Pair& y) { return x.key < y.key; });
  currentPairs.erase(std::unique(currentPairs.begin(), currentPairs.end()), currentPairs.end());
}

bool PhysicsWorld::Impl::HearsStay(const Pair& p) const {
  return records[p.a()].object->hasTriggerStayListener() ||
         records[p.b()].object->hasTriggerStayListener();
}

void PhysicsWorld::Impl::Diff() {
  assert(keptPairs.size() == pairs.size() && "KeepUnchangedPairs marks this step's pairs first");
  exits.clear();
  contacts.clear();
  nextPairs.clear();
  // The last step's pairs, the kept ones marked, against the ones measured in this step: one
  // walk in order gives this step's overlaps (kept and measured) and their reports.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < pairs.size() || j < currentPairs.size()) {
    if (j == currentPairs.size() || (i < pairs.size() && pairs[i] < currentPairs[j])) {
      const Pair& p = pairs[i];
      if (keptPairs[i]) {
        nextPairs.push_back(p);
        if (HearsStay(p)) contacts.push_back({TriggerEvent::Stay, p});
      } else if (PairLive(p)) {
        exits.push_back({TriggerEvent::Exit, p});
      }
      ++i;
    } else if (i == pairs.size() || currentPairs[j] < pairs[i]) {
      const Pair& p = currentPairs[j];
      nextPairs.push_back(p);
      contacts.push_back({TriggerEvent::Enter, p});
      if (HearsStay(p)) contacts.push_back({TriggerEvent::Stay, p});
      ++j;
    } else {
      const Pair& p = currentPairs[j];
      nextPairs.push_back(p);
      if (HearsStay(p)) contacts.push_back({TriggerEvent::Stay, p});
      ++i;
      ++j;
    }
  }
  pairs.swap(nextPairs);
}

void PhysicsWorld::Impl::Call(Component& listener, TriggerEvent type, Collider& other) {
  switch (type) {
    case TriggerEvent::Enter:
      listener.OnTriggerEnter(other);
      break;
    case TriggerEvent::Stay:
      listener.OnTriggerStay(other);
      break;
    case TriggerEvent::Exit:
      listener.OnTriggerExit(other);
      break;
  }
}

void PhysicsWorld::Impl::Deliver(const Event& e, std::uint32_t listenerSlot,
                                 std::uint32_t otherSlot) {
  // An earlier call may have removed either record: the pair is checked before anything else.
  if (!PairLive(e.pair)) return;
  const GameObject& object = *records[listenerSlot].object;
  const bool stay = e.type == TriggerEvent::Stay;
  const std::uint32_t count =
      stay ? object.triggerStayListenerCount() : object.triggerListenerCount();
  if (count != 0) CallListeners(e, object, count, otherSlot);
}

void PhysicsWorld::Impl::CallListeners(const Event& e, const GameObject& object,
                                       std::uint32_t count, std::uint32_t otherSlot) {
  const bool stay = e.type == TriggerEvent::Stay;
  // "Stay" comes every step of an overlap: only the components that take it hear it.
  const std::uint8_t hook = stay ? kHookTriggerStay : kHookTrigger;
  const auto components = object.components();
  if (count == 1) {  // nothing runs before it: no need to watch it through a handle
    for (const auto& component : components) {
      if (!(component->hooks() & hook)) continue;
      if (component->enabled() && !component->isDestroying())
        Call(*component, e.type, *records[otherSlot].collider);
      return;
    }
    return;
  }
  listeners.clear();
  for (const auto& component : components)
    if (component->hooks() & hook) listeners.emplace_back(component.get());
  for (const Ref<Component>& ref : listeners) {
    // Any earlier call may have ended the pair, or removed or disabled this listener.
    if (!PairLive(e.pair)) return;
    Component* listener = ref.Get();
    if (!listener || !listener->enabled() || listener->isDestroying()) continue;
    Call(*listener, e.type, *records[otherSlot].collider);
  }
}

void PhysicsWorld::Impl::Report() {
  reporting = true;
  for (const Event& e : exits) {
    Deliver(e, e.pair.a(), e.pair.b());
    Deliver(e, e.pair.b(), e.pair.a());
  }
  for (const Event& e : contacts) {
    Deliver(e, e.pair.a(), e.pair.b());
    Deliver(e, e.pair.b(), e.pair.a());
  }
  reporting = false;
}

void PhysicsWorld::Impl::ForgetPairs(std::uint32_t slot) {
  std::erase_if(pairs, [slot](const Pair& p) { return p.a() == slot || p.b() == slot; });
}

}  // namespace sweetshop
