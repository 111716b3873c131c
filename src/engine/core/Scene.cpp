/*
 * Runs the life of a scene: it creates, copies, activates, updates and destroys game objects and
 * their components, and Tick drives them through the phases of a frame. New components wait in
 * newBehaviours_ and pendingStart_ for the start phase, while Destroy marks its target and leaves
 * the deletion to FlushDestruction at the end of the frame. Lists store raw pointers, and objects
 * and components remember their own index in them. A deletion therefore leaves a null hole, and a
 * later compaction squeezes the holes out and renumbers. Timers and Time find the running scene
 * through gCurrentScene.
 */
#include "engine/core/Scene.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace sweetshop {
namespace {

// Not owned. The constructor, MakeCurrent and Tick set it; it is null when no scene is current,
// which the static helpers below must handle.
Scene* gCurrentScene = nullptr;

// Lower execution order first, then older first: order -10 created 7th runs before order 0 created
// 2nd, which runs before order 0 created 5th. Sorting and merging both use this rule, so the
// update lists must stay in this order for the merge to work.
bool RunsBefore(const Component* a, const Component* b) {
  if (a->executionOrder() != b->executionOrder()) return a->executionOrder() < b->executionOrder();
  return a->creationIndex() < b->creationIndex();
}

// Lists a parent before its children. DeleteObject relies on this when it walks the list backwards
// to delete children first.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

// A new scene becomes current at once, so Timers and Time work before its first Tick. The reserved
// sizes are no limits; they spare early reallocations.
Scene::Scene() : timeline_(clock_) {
  gCurrentScene = this;
  updaters_.reserve(1024);
  lateUpdaters_.reserve(256);
  allComponents_.reserve(1024);
  pendingStart_.reserve(256);
  startBatch_.reserve(256);
}

Scene::~Scene() {
  tearingDown_ = true;
  Scene* previous = gCurrentScene;
  gCurrentScene = this;  // hooks that run during teardown still see their scene
  while (!roots_.empty()) DestroyImmediate(roots_.back());
  // Templates are not roots; delete what is left.
  while (!objects_.empty()) {
    // Each pass either pops a hole or climbs to the top of a tree and deletes it whole, which
    // turns its slots into holes for later passes.
    GameObject* object = objects_.back().get();
    if (!object) {
      objects_.pop_back();
      continue;
    }
    while (object->transform().parent()) object = &object->transform().parent()->gameObject();
    DeleteObject(object);
  }
  // Systems go after the objects, so OnDisable and OnDestroy hooks run while the systems still
  // exist.
  systems_.clear();
  gCurrentScene = previous == this ? nullptr : previous;
}

Scene* Scene::Current() {
  return gCurrentScene;
}
void Scene::MakeCurrent() {
  gCurrentScene = this;
}

// ---- creation ---------------------------------------------------------------------------

GameObject* Scene::CreateObject(std::string name, Transform* parent, bool active) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* object = owned.get();
  // Taken before the push_back, when the size equals the slot the object is about to get.
  object->storageIndex_ = objects_.size();
  object->activeSelf_ = active;
  objects_.push_back(std::move(owned));
  if (parent) {
    // A child of a template is part of that template, so it is left out of the live count below.
    object->isTemplate_ = parent->gameObject().isTemplate_;
    object->transform_.parent_ = parent;
    object->transform_.Touch();
    parent->children_.push_back(&object->transform_);
  }
  if (!object->isTemplate_) {
    ++liveObjects_;
    if (!parent) AddRoot(*object);
  }
  std::vector<GameObject*> changed;
  // Hooks run last, once the object is stored, linked to its parent and counted.
  object->RefreshActive(changed);
  if (!changed.empty()) Activate(changed);
  return object;
}

GameObject* Scene::CreateTemplate(std::string name) {
  // A template is not counted as live, put in roots_ or activated. Find and UnloadSceneObjects,
  // which go through roots_, therefore pass it by, and it stays until it is deleted explicitly or
  // the scene is torn down.
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* object = owned.get();
  object->storageIndex_ = objects_.size();
  object->isTemplate_ = true;
  objects_.push_back(std::move(owned));
  return object;
}

// The copy keeps the original's local position, rotation and scale, now relative to the new
// parent.
GameObject* Scene::Instantiate(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, nullptr);
}

GameObject* Scene::Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, &rotation);
}

// Works in steps that must keep their order: build the tree of copies, copy the component fields,
// attach the root, place it, activate it. The two placement pointers are both null or both set,
// since only position is tested before both are read.
GameObject* Scene::InstantiateImpl(const GameObject& original, Transform* parent,
                                   const glm::vec3* position, const glm::quat* rotation) {
  SWEETSHOP_GUARD_V(!original.destroying_, nullptr, Error,
                    "scene: cannot copy '{}': it is being destroyed", original.Path());
  // Leads from each copied object and component to its copy. It is complete before any fields are
  // copied, because a component may refer to something that comes later in the tree.
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  // A copy under a template (a prefab file holding another prefab) is part of that template.
  const bool intoTemplate = parent && parent->gameObject().isTemplate_;

  // Objects and components first, all inactive, so no hook runs before every field is set.
  auto cloneNode = [&](auto& self, const GameObject& source, Transform* into) -> GameObject* {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, source.name_));
    GameObject* copy = owned.get();
    copy->storageIndex_ = objects_.size();
    copy->activeSelf_ = source.activeSelf_;
    copy->tag_ = source.tag_;
    copy->transform_.localPosition_ = source.transform_.localPosition_;
    copy->transform_.localRotation_ = source.transform_.localRotation_;
    copy->transform_.localScale_ = source.transform_.localScale_;
    copy->transform_.Touch();
    // The flag comes from the destination, not the source: a template copied into the live scene
    // yields ordinary objects that can be activated.
    copy->isTemplate_ = intoTemplate;
    objects_.push_back(std::move(owned));
    if (!intoTemplate) ++liveObjects_;
    if (into) {
      copy->transform_.parent_ = into;
      copy->transform_.Touch();
      into->children_.push_back(&copy->transform_);
    }
    map[&source] = copy;
    for (const auto& component : source.components_) {
      if (component->destroying_) continue;
      const ComponentInfo* info = component->info_;
      // An unregistered class has no info to create or copy it with. That component is left out
      // with a logged error, and the rest of the object is still copied.
      SWEETSHOP_GUARD_CONTINUE(info != nullptr, Error,
                               "scene: cannot copy a component of unregistered class {} on '{}'",
                               component->typeName(), source.Path());
      Component* made = copy->AddComponent(info->create(), info->executionOrder, info);
      // Written straight to the field, so no hook runs here; Activate reads it later to decide on
      // OnEnable.
      made->enabled_ = component->enabled_;
      map[component.get()] = made;
      pairs.emplace_back(component.get(), made);
    }
    for (Transform* child : source.transform_.children_) {
      if (!child->gameObject().destroying_) self(self, child->gameObject(), &copy->transform_);
    }
    return copy;
  };
  GameObject* root = cloneNode(cloneNode, original, nullptr);
  for (auto& [from, to] : pairs) from->info_->copy(*from, *to, map);

  if (parent) {
    // The root is linked only after cloning. If parent lies inside the original, an earlier link
    // would put the copy among the children still being walked, and cloneNode would start copying
    // its own output.
    root->transform_.parent_ = parent;
    root->transform_.Touch();
    parent->children_.push_back(&root->transform_);
  } else {
    AddRoot(*root);
  }
  // Placed before activation, so Awake sees the final placement.
  if (position) root->transform_.SetPositionAndRotation(*position, *rotation);
  std::vector<GameObject*> changed;
  root->RefreshActive(changed);
  if (!changed.empty()) Activate(changed);
  return root;
}

void Scene::AddRoot(GameObject& object) {
  if (object.isTemplate_) return;
  roots_.push_back(&object);
}

void Scene::RemoveRoot(GameObject& object) {
  // Erasing keeps the order of the remaining roots, which decides which one Find tries first. An
  // object that is not a root is simply not found.
  auto it = std::find(roots_.begin(), roots_.end(), &object);
  if (it != roots_.end()) roots_.erase(it);
}

// ---- components and activation ----------------------------------------------------------

void Scene::RegisterComponent(Component& component) {
  // Creation indices only count up, so they settle ties in RunsBefore. SIZE_MAX in the two update
  // indices means "not in that list yet", and DeleteComponent tests for it.
  component.creationIndex_ = nextCreationIndex_++;
  component.registryIndex_ = allComponents_.size();
  component.updateIndex_ = SIZE_MAX;
  component.lateUpdateIndex_ = SIZE_MAX;
  allComponents_.push_back(&component);
  // Groups components by their most derived class: the first class seen gets slot 0, the next slot
  // 1. The component must be fully constructed by now, as typeid inside a base constructor would
  // name the base class.
  const auto [slot, added] = classSlots_.try_emplace(
      std::type_index(typeid(component)), static_cast<std::uint32_t>(classMembers_.size()));
  if (added) classMembers_.emplace_back();
  std::vector<Component*>& members = classMembers_[slot->second];
  component.classSlot_ = slot->second;
  component.classIndex_ = members.size();
  members.push_back(&component);
  // The update lists are sorted and may be in the middle of a walk, so the newcomer waits here
  // until MergeNewBehaviours.
  if (component.hooks_ & (kHookUpdate | kHookLateUpdate)) newBehaviours_.push_back(&component);
}

// Batches nest, and only the outermost end does the work: at depth 2 the first call just lowers
// the depth to 1, and the second reaches 0 and activates. With run false the gathered objects are
// dropped without any hooks.
void Scene::EndActivationBatch(bool run) {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::vector<Ref<GameObject>> waiting;
  waiting.swap(batched_);
  if (!run) return;
  std::vector<GameObject*> objects;
  // Objects may have been deleted, deactivated or marked since they were gathered, so only those
  // still active go on.
  for (const Ref<GameObject>& ref : waiting) {
    GameObject* o = ref.Get();
    if (o && o->activeInHierarchy_ && !o->destroying_) objects.push_back(o);
  }
  // Sorting by address merely brings duplicates together for unique. It does not affect the order
  // of hooks, because Activate sorts the components by RunsBefore.
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  Activate(objects);
}

// Sorts the components of all given objects together, so execution order holds across objects.
// Awake and OnEnable run back to back for one component before the next has its turn, so a
// component's OnEnable can run before a later one's Awake.
void Scene::Activate(std::vector<GameObject*>& objects) {
  if (batchDepth_ > 0) {
    batched_.insert(batched_.end(), objects.begin(), objects.end());
    return;
  }
  std::vector<Component*> batch;
  for (GameObject* object : objects)
    for (const auto& c : object->components_) batch.push_back(c.get());
  std::stable_sort(batch.begin(), batch.end(), RunsBefore);
  // Hooks may create, destroy or deactivate anything: re-check each component before its turn.
  std::vector<Ref<Component>> refs(batch.begin(), batch.end());
  for (const Ref<Component>& ref : refs) {
    Component* c = ref.Get();
    if (!c || c->destroying_ || !c->gameObject_->activeInHierarchy_) continue;
    // The flag is set before the call, so an activation started from inside Awake does not run it
    // again. A disabled component on an active object still gets Awake, but no OnEnable.
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (ref && c->enabled_ && c->gameObject_->activeInHierarchy_ && !c->destroying_)
      EnableComponent(*c);
  }
}

// References are gathered before the first hook, because OnDisable may delete components or change
// the lists being read. Hooks run in the order of the objects given, not by execution order.
void Scene::Deactivate(std::vector<GameObject*>& objects) {
  std::vector<Ref<Component>> refs;
  for (GameObject* object : objects)
    for (const auto& c : object->components_) refs.emplace_back(c.get());
  for (const Ref<Component>& ref : refs) {
    if (Component* c = ref.Get()) DisableComponent(*c);
  }
}

// enableCalled_ pairs OnEnable with OnDisable: a repeated enable does nothing until
// DisableComponent has cleared it. Start is queued at the first enabling and not again while it is
// queued or done.
void Scene::EnableComponent(Component& c) {
  if (c.enableCalled_) return;
  c.enableCalled_ = true;
  c.OnEnable();
  if (!c.started_ && !c.startQueued_) QueueStart(c);
}

void Scene::DisableComponent(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void Scene::QueueStart(Component& c) {
  c.startQueued_ = true;
  pendingStart_.emplace_back(&c);
}

void Scene::MergeNewBehaviours() {
  if (newBehaviours_.empty()) return;
  // DeleteComponent nulls the entries of components that died while waiting; they must go before
  // RunsBefore reads through the pointers.
  std::erase(newBehaviours_, nullptr);
  std::sort(newBehaviours_.begin(), newBehaviours_.end(), RunsBefore);
  auto merge = [this](std::vector<Component*>& list, std::uint8_t hook,
                      std::size_t Component::*index) {
    // The merge needs a prefix without tombstones; a list squeezed here is numbered again even
    // when nothing joins it, or a deletion later in the frame would clear another's place.
    const std::size_t before = list.size();
    // deletedSlots_ is not reset here, since allComponents_ and classMembers_ keep their holes
    // until CompactBehaviours.
    if (deletedSlots_ > 0) std::erase(list, nullptr);
    const std::size_t middle = list.size();
    for (Component* c : newBehaviours_)
      if (c->hooks_ & hook) list.push_back(c);
    // Nothing joined and nothing was squeezed, so the stored indices are still right.
    if (list.size() == before && middle == before) return;
    // Both halves are already in order, so merging avoids a full sort. With execution orders 0, 5,
    // 9 in the list and 3, 7 joining, middle is 3 and the result is 0, 3, 5, 7, 9.
    std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(middle), list.end(),
                       RunsBefore);
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->*index = i;
  };
  merge(updaters_, kHookUpdate, &Component::updateIndex_);
  merge(lateUpdaters_, kHookLateUpdate, &Component::lateUpdateIndex_);
  newBehaviours_.clear();
}

// Squeezes out the holes and renumbers what is left, keeping the order. An open walk holds indices
// into these lists, so the work then waits for a later call; deletedSlots_ stays above zero as the
// reminder.
void Scene::CompactBehaviours() {
  if (deletedSlots_ == 0 || openWalks_ > 0) return;
  std::erase(updaters_, nullptr);
  for (std::size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->updateIndex_ = i;
  std::erase(lateUpdaters_, nullptr);
  for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) lateUpdaters_[i]->lateUpdateIndex_ = i;
  std::erase(allComponents_, nullptr);
  for (std::size_t i = 0; i < allComponents_.size(); ++i) allComponents_[i]->registryIndex_ = i;
  for (std::vector<Component*>& members : classMembers_) {
    std::erase(members, nullptr);
    for (std::size_t i = 0; i < members.size(); ++i) members[i]->classIndex_ = i;
  }
  deletedSlots_ = 0;
}

// Start may create or enable further components. The loop runs until the queue is empty, so those
// start in the same phase, and the second merge lets them have their Update in the same frame.
void Scene::RunStartPhase() {
  MergeNewBehaviours();
  while (!pendingStart_.empty()) {
    startBatch_.clear();
    // The swap gives new arrivals an empty queue of their own, so they cannot disturb the batch
    // being walked, and both vectors keep their capacity.
    startBatch_.swap(pendingStart_);
    std::stable_sort(startBatch_.begin(), startBatch_.end(),
                     [](const Ref<Component>& a, const Ref<Component>& b) {
                       const Component* ca = a.Get();
                       const Component* cb = b.Get();
                       // Dead references sort last, and two dead ones count as equal, which keeps
                       // this a valid ordering for the sort.
                       if (!ca || !cb) return ca != nullptr && cb == nullptr;
                       return RunsBefore(ca, cb);
                     });
    for (const Ref<Component>& ref : startBatch_) {
      Component* c = ref.Get();
      if (!c) continue;
      // Cleared before the checks below; otherwise EnableComponent would take a skipped component
      // for queued and it would never start.
      c->startQueued_ = false;
      if (c->started_) continue;
      // A component disabled since it was queued is queued again when it is next enabled.
      if (!c->enabled_ || !c->gameObject_->activeInHierarchy_ || c->destroying_) continue;
      c->started_ = true;
      c->Start();
    }
  }
  MergeNewBehaviours();
}

// ---- destruction ------------------------------------------------------------------------

void Scene::Destroy(GameObject* object, float delay) {
  // The delay is game time, so it stands still at a time scale of 0. The timer holds a Ref because
  // the object may be gone by then. When it fires, it only marks the object, and the flush at the
  // end of that frame deletes it.
  if (!object) return;
  if (delay > 0.0f) {
    Ref<GameObject> ref(object);
    timeline_.After(
        delay,
        [this, ref] {
          if (GameObject* target = ref.Get()) Destroy(target);
        },
        object->handleId());
    return;
  }
  MarkDestroy(*object);
}

// Marks the whole subtree at once, so updates and tag queries skip it for the rest of the frame,
// but queues only its top. DeleteObject collects the subtree afresh later. Destroying a marked
// object again does nothing.
void Scene::MarkDestroy(GameObject& object) {
  if (object.destroying_) return;
  ++destroyMarks_;
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) {
    o->destroying_ = true;
    for (const auto& c : o->components_) c->destroying_ = true;
  }
  pendingDestroy_.push_back(&object);
}

void Scene::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  ++destroyMarks_;
  component->destroying_ = true;
  pendingComponentDestroy_.push_back(component);
}

void Scene::DestroyImmediate(GameObject* object) {
  if (!object) return;
  DeleteObject(object);
}

void Scene::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // UnloadSceneObjects looks at roots only, so the flag goes on the root and the entire hierarchy
  // survives with it.
  object->transform_.root().gameObject().survivesSceneLoad_ = true;
}

// OnDisable comes before OnDestroy, and both run while the component is still in its lists. When
// DeleteObject has already run the hooks, the cleared flags keep them from running twice.
void Scene::DeleteComponent(Component& c) {
  DisableComponent(c);
  if (c.awoken_) {
    c.awoken_ = false;  // OnDestroy runs once
    c.OnDestroy();
  }
  // Slots are nulled rather than erased, so the indices of other components and any walk in
  // progress stay valid.
  allComponents_[c.registryIndex_] = nullptr;
  classMembers_[c.classSlot_][c.classIndex_] = nullptr;
  if (c.updateIndex_ != SIZE_MAX) updaters_[c.updateIndex_] = nullptr;
  if (c.lateUpdateIndex_ != SIZE_MAX) lateUpdaters_[c.lateUpdateIndex_] = nullptr;
  // Neither index set means the component has not been merged yet and still waits in
  // newBehaviours_, so its entry is nulled there.
  if ((c.hooks_ & (kHookUpdate | kHookLateUpdate)) && c.updateIndex_ == SIZE_MAX &&
      c.lateUpdateIndex_ == SIZE_MAX)
    std::replace(newBehaviours_.begin(), newBehaviours_.end(), &c,
                 static_cast<Component*>(nullptr));
  if (c.hooks_ & kHookTrigger) --c.gameObject_->triggerListeners_;
  if (c.hooks_ & kHookTriggerStay) --c.gameObject_->triggerStayListeners_;
  ++deletedSlots_;
  auto& list = c.gameObject_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);  // deletes the component; its timed work ends
}

// Deletes a subtree right away in two passes: first the hooks for the whole tree, then the memory.
// During the hooks parents, children and sibling components can still be reached, unless a hook
// deletes them.
void Scene::DeleteObject(GameObject* object) {
  ++destroyMarks_;
  std::vector<GameObject*> subtree;
  CollectSubtree(*object, subtree);
  for (GameObject* o : subtree) {
    o->destroying_ = true;
    for (const auto& c : o->components_) c->destroying_ = true;
  }
  // Hooks first (OnDisable for what was active, then OnDestroy), while everything exists.
  std::vector<Ref<GameObject>> refs(subtree.begin(), subtree.end());
  std::vector<GameObject*> active;
  for (GameObject* o : subtree)
    if (o->activeInHierarchy_) active.push_back(o);
  // The whole tree reads as inactive before the first OnDisable runs, so a hook sees the same
  // state whichever object it belongs to.
  for (GameObject* o : active) o->activeInHierarchy_ = false;
  Deactivate(active);
  for (const Ref<GameObject>& ref : refs) {
    GameObject* o = ref.Get();
    if (!o) continue;
    std::vector<Ref<Component>> components;
    for (const auto& c : o->components_) components.emplace_back(c.get());
    for (const Ref<Component>& cr : components) {
      Component* c = cr.Get();
      if (c && c->awoken_) {
        c->awoken_ = false;
        c->OnDestroy();
      }
    }
  }
  // A hook may have deleted the object already (DestroyImmediate from OnDestroy).
  if (!refs.front()) return;
  // Unlinked only after the hooks, so OnDestroy still sees the object in its place in the
  // hierarchy.
  object->transform_.DetachFromParent();
  RemoveRoot(*object);
  // Children before parents.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
    GameObject* o = it->Get();
    if (!o) continue;
    while (!o->components_.empty()) DeleteComponent(*o->components_.back());
    o->transform_.children_.clear();
    if (!o->isTemplate_) --liveObjects_;
    std::size_t index = o->storageIndex_;
    assert(objects_[index].get() == o);
    // A hole keeps the others in creation order, which the queries promise; holes are
    // squeezed out once they are half the list, so a deletion costs O(1) amortised.
    objects_[index].reset();  // deletes the object; its Refs empty from here on
    ++deletedObjects_;
  }
  // Not under an open walk, whose indices must stay put; a later deletion squeezes instead.
  if (openWalks_ == 0 && deletedObjects_ > 32 && deletedObjects_ * 2 > objects_.size())
    CompactObjects();
}

// Keeps creation order. DeleteObject calls it once there are more than 32 holes and they fill over
// half the list: with 40 slots that is at the 33rd hole, with 100 slots at the 51st.
void Scene::CompactObjects() {
  std::erase(objects_, nullptr);
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->storageIndex_ = i;
  deletedObjects_ = 0;
}

// Hooks run by these deletions may destroy more, so both queues are emptied before the work starts
// and the loop repeats until nothing new arrives. References guard against one deletion taking
// another entry with it.
void Scene::FlushDestruction() {
  while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    std::vector<Component*> components;
    components.swap(pendingComponentDestroy_);
    std::vector<Ref<Component>> componentRefs(components.begin(), components.end());
    for (const Ref<Component>& ref : componentRefs)
      if (Component* c = ref.Get()) DeleteComponent(*c);
    std::vector<Ref<GameObject>> objects(pendingDestroy_.begin(), pendingDestroy_.end());
    pendingDestroy_.clear();
    for (const Ref<GameObject>& ref : objects)
      if (GameObject* o = ref.Get()) DeleteObject(o);
  }
}

void Scene::UnloadSceneObjects() {
  // Collected first, because DeleteObject erases from roots_ and its hooks may delete other roots.
  std::vector<Ref<GameObject>> doomed;
  for (GameObject* root : roots_)
    if (!root->survivesSceneLoad_) doomed.emplace_back(root);
  for (const Ref<GameObject>& ref : doomed)
    if (GameObject* o = ref.Get()) DeleteObject(o);
}

// ---- queries ----------------------------------------------------------------------------

bool Scene::MatchesTag(const GameObject* o, std::string_view tag) {
  return o && !o->isTemplate_ && !o->destroying_ && o->activeInHierarchy_ && o->tag_ == tag;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  // objects_ is in creation order, so the oldest match wins. It may contain holes, which
  // MatchesTag rejects as null.
  for (const auto& o : objects_)
    if (MatchesTag(o.get(), tag)) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  ForEachGameObjectWithTag(tag, [&](GameObject& o) { out.push_back(&o); });
  return out;
}

GameObject* Scene::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "/Shop/Counter/Lamp" loses its leading slash, then splits into head "Shop" and rest
  // "Counter/Lamp". Roots may share a name: if the path is missing or inactive under one, the next
  // is tried.
  std::size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (GameObject* root : roots_) {
    if (root->destroying_ || root->name_ != head) continue;
    Transform* t = root->transform_.Find(rest);
    if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
  }
  return nullptr;
}

// ---- frame ------------------------------------------------------------------------------

void Scene::AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system) {
  // Systems are stepped in the order they were added.
  systems_.push_back({type, std::move(system)});
}

void Scene::Tick(float realDeltaSeconds) {
  gCurrentScene = this;
  // The frame's gathered writes go out when it ends, after everything that could add to them.
  const WriteBatch writes;
  // 1. time (a NaN from a broken timer would poison game time for good; it counts as 0)
  float real = std::isnan(realDeltaSeconds)
                   ? 0.0f
                   : std::clamp(realDeltaSeconds, 0.0f, Clock::kMaxRealDeltaTime);
  // Below the cap, 0.05 real seconds at a time scale of 0.5 add 0.05 to unscaledTime and 0.025 to
  // time. A negative scale counts as 0, so game time does not run backwards.
  clock_.unscaledDeltaTime = real;
  clock_.unscaledTime += real;
  clock_.deltaTime = real * std::max(0.0f, clock_.timeScale);
  clock_.time += clock_.deltaTime;
  ++clock_.frameCount;

  // 2. start
  RunStartPhase();

  // 3. physics
  clock_.fixedAccumulator += clock_.deltaTime;
  // Physics advances in fixed steps and carries the remainder over: with a step of 0.02, an
  // accumulator of 0.05 gives two steps and leaves 0.01. The slack lets a step run when rounding
  // has left the sum a hair short of it.
  int steps = 0;
  constexpr double kStepSlack = 1e-9;
  while (clock_.fixedAccumulator + kStepSlack >= Clock::kFixedDeltaTime) {
    if (steps == Clock::kMaxFixedStepsPerFrame) {
      // At the step limit the backlog is dropped and fixed time jumps to game time. Otherwise one
      // slow frame would load the next ones with ever more steps.
      clock_.fixedAccumulator = 0.0;
      clock_.fixedTime = clock_.time;
      break;
    }
    clock_.fixedTime += Clock::kFixedDeltaTime;
    clock_.inFixedStep = true;
    for (std::size_t i = 0; i < systems_.size(); ++i)
      systems_[i].system->FixedStep(Clock::kFixedDeltaTime);
    clock_.inFixedStep = false;
    clock_.fixedAccumulator -= Clock::kFixedDeltaTime;
    ++steps;
  }

  // 4. update
  for (std::size_t i = 0; i < updaters_.size(); ++i) {
    // Components created during this walk wait in newBehaviours_, so the list does not grow under
    // it. started_ holds back those that have not had their Start.
    Component* c = updaters_[i];
    if (c && c->started_ && c->enabled_ && !c->destroying_ && c->gameObject_->activeInHierarchy_)
      c->Update();
  }
  for (std::size_t i = 0; i < systems_.size(); ++i)
    systems_[i].system->FrameUpdate(clock_.deltaTime);

  // 5. timers
  timeline_.Run(clock_.time);

  // 6. late
  for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) {
    Component* c = lateUpdaters_[i];
    if (c && c->started_ && c->enabled_ && !c->destroying_ && c->gameObject_->activeInHierarchy_)
      c->LateUpdate();
  }

  // 7. end of frame
  FlushDestruction();
  if (!endOfFrame_.empty()) {
    std::vector<std::function<void()>> work;
    // Work queued by this work lands in the emptied list and runs at the end of the next frame.
    // The second flush deletes whatever the work destroyed.
    work.swap(endOfFrame_);
    for (auto& w : work) w();
    FlushDestruction();
  }
  CompactBehaviours();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->EndFrame();
}

void Scene::AtEndOfFrame(std::function<void()> work) {
  endOfFrame_.push_back(std::move(work));
}

void Scene::SendApplicationPause(bool paused) {
  // Walked by index with the size read anew, because a hook may add components and make the vector
  // reallocate. Reaches disabled components too, as long as they have had Awake.
  for (std::size_t i = 0; i < allComponents_.size(); ++i) {
    Component* c = allComponents_[i];
    if (c && c->awoken_ && !c->destroying_) c->OnApplicationPause(paused);
  }
}

void Scene::SendApplicationQuit() {
  for (std::size_t i = 0; i < allComponents_.size(); ++i) {
    Component* c = allComponents_[i];
    if (c && c->awoken_ && !c->destroying_) c->OnApplicationQuit();
  }
}

// ---- static helpers ---------------------------------------------------------------------

namespace Timers {
TaskRef After(float seconds, std::function<void()> fn, const Object* owner) {
  // Without a scene the function is not kept and an empty TaskRef comes back. A null owner gives
  // an empty handle, so the timer is tied to no object.
  Scene* scene = Scene::Current();
  SWEETSHOP_GUARD_NOT_NULL_V(scene, {}, Error,
                             "scene: no scene is running; the timer call is dropped");
  return scene->timeline().After(seconds, std::move(fn), owner ? owner->handleId() : HandleId{});
}
void Cancel(TaskRef task) {
  if (Scene* scene = Scene::Current()) scene->timeline().Cancel(task);
}
}  // namespace Timers

namespace Time {
namespace {
const Clock* CurrentClock() {
  Scene* scene = Scene::Current();
  return scene ? &scene->clock() : nullptr;
}
}  // namespace
float deltaTime() {
  // With no current scene these readers fall back to stopped time: 0 for the delta, the time and
  // the frame count, and 1 for the scale.
  const Clock* c = CurrentClock();
  return c ? c->Delta() : 0.0f;
}
double time() {
  const Clock* c = CurrentClock();
  return c ? c->Now() : 0.0;
}
float timeScale() {
  const Clock* c = CurrentClock();
  return c ? c->timeScale : 1.0f;
}
void SetTimeScale(float scale) {
  // Takes effect in the next Tick, since the running frame's deltaTime is worked out at its start.
  if (Scene* scene = Scene::Current()) scene->clock().timeScale = std::max(0.0f, scale);
}
std::uint64_t frameCount() {
  const Clock* c = CurrentClock();
  return c ? c->frameCount : 0;
}
float fixedDeltaTime() {
  return Clock::kFixedDeltaTime;
}
}  // namespace Time

}  // namespace sweetshop
