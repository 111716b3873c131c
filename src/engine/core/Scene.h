#pragma once
// Scene: owns every GameObject of the running game, drives the frame and keeps the clock,
// the timeline and the engine systems (physics, navigation, tweens, input, audio).
//
// One frame, Tick(realDeltaSeconds):
//   1. time      deltaTime = realDelta (cut to [0, Clock::kMaxRealDeltaTime]; NaN counts
//                as 0) x timeScale.
//   2. start     pending Start calls, in execution order.
//   3. physics   fixed steps of Clock::kFixedDeltaTime from an accumulator of game time (at
//                most Clock::kMaxFixedStepsPerFrame; the rest is dropped). Systems'
//                FixedStep runs here: physics syncs bodies, steps and reports triggers.
//   4. update    Update of every started, enabled component on an active object; then the
//                systems' FrameUpdate (navigation crowd, tweens).
//   5. timers    invocations, timer calls and routine wake-ups that are due, in due order.
//   6. late      LateUpdate (camera follow, billboards).
//   7. end       destruction of what was destroyed this frame, then queued end-of-frame work
//                (scene switches), then the systems' EndFrame (input edges are cleared), then
//                the frame's gathered writes (the frame is one WriteBatch, see Storage.h).
// Everything runs on one thread.
//
// Loading another scene destroys every top-level object that was not marked to survive
// (DontDestroyOnLoad); the marked ones, their components and their timed work go on.

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Timeline.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sweetshop {

// An engine service driven by the frame (physics, navigation, tweens, input, audio).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void FrameUpdate(float /*dt*/) {}
  virtual void EndFrame() {}
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene game code reaches through static helpers (Time::, Timers::, Input::). The
  // newest live scene is current until another is made current.
  static Scene* Current();
  void MakeCurrent();

  // Objects. A new object is active (unless `active` is false) and joins the end of its
  // parent's children, or the top level.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr, bool active = true);
  // A copy of `original` and its subtree, with every component and field copied; references
  // into the copied subtree point at the copies. The copy is active in the scene when its own
  // flag is set and its new parent is active (a template's own flag is kept for its copies).
  // A copy made under a template object becomes part of that template.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, const glm::vec3& position,
                          const glm::quat& rotation, Transform* parent = nullptr);
  // An inactive holder for prefab templates: never active, not found by queries.
  GameObject* CreateTemplate(std::string name);

  // Destruction is requested now and carried out at the end of the frame (or after `delay`
  // seconds of game time): OnDisable and OnDestroy run then, children go with their parent,
  // and every Ref to the object or its components empties.
  void Destroy(GameObject* object, float delay = 0.0f);
  void Destroy(Component* component);
  // Carried out at once. Not for an object whose hook is running further up the stack.
  void DestroyImmediate(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);
  // Counts the times an object or component was marked as being destroyed (isDestroying()
  // turned true): a system that caches what the mark changes looks again only when it moved.
  std::uint64_t destroyMarks() const { return destroyMarks_; }

  // Queries see live, non-template objects; destroyed-but-not-yet-deleted ones are skipped.
  // Tag queries answer in creation order: FindWithTag gives the oldest match.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // A path of names from the top level ("Shop/Counter_01/Queue"); active objects only.
  GameObject* Find(std::string_view path) const;
  std::span<GameObject* const> rootObjects() const { return roots_; }
  // Every component of class T (or derived) on an active object, enabled or not, in
  // creation order. With includeInactive, also those on inactive objects (never those of
  // prefab templates).
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachObjectOfType<T>([&](T& t) { out.push_back(&t); }, includeInactive);
    return out;
  }
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachObjectOfType<T>(
        [&](T& t) {
          found = &t;
          return false;
        },
        includeInactive);
    return found;
  }

  // The same answers as FindObjectsOfType and FindGameObjectsWithTag, in the same order, handed
  // one at a time to `visit` (T& or GameObject&) without allocating: for per-frame readers.
  // A visit that returns bool stops the walk by returning false.
  // Rules of use inside `visit`:
  //   - Each candidate is checked when its turn comes: one destroyed (Destroy or
  //     DestroyImmediate), deactivated or untagged before then is skipped.
  //   - Objects and components made during the walk are not visited.
  //   - The one being visited may be destroyed, even at once, if `visit` does not touch it
  //     afterwards. Not allowed: Tick, and destroying the scene.
  template <typename T, typename F>
  void ForEachObjectOfType(F&& visit, bool includeInactive = false) const {
    const WalkGuard guard(*this);
    if constexpr (std::is_base_of_v<Component, T> &&
                  !std::is_same_v<std::remove_cv_t<T>, Component>) {
      if (WalkClassesOf<T>(visit, includeInactive)) return;
    }
    const std::size_t end = allComponents_.size();
    for (std::size_t i = 0; i < end; ++i) {
      Component* c = allComponents_[i];
      if (c == nullptr || c->destroying_ || c->gameObject_->isTemplate()) continue;
      if (!includeInactive && !c->gameObject_->activeInHierarchy()) continue;
      T* t = ComponentCast<T>(c);
      if (t != nullptr && !Continue(visit, *t)) return;
    }
  }
  template <typename F>
  void ForEachGameObjectWithTag(std::string_view tag, F&& visit) const {
    const WalkGuard guard(*this);
    const std::size_t end = objects_.size();
    for (std::size_t i = 0; i < end; ++i) {
      GameObject* o = objects_[i].get();
      if (MatchesTag(o, tag) && !Continue(visit, *o)) return;
    }
  }
  std::size_t liveObjectCount() const { return liveObjects_; }

  // The frame.
  void Tick(float realDeltaSeconds);
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Timeline& timeline() { return timeline_; }

  // Engine systems, created on first use and owned by the scene.
  template <typename S>
  S& System() {
    if (S* existing = FindSystem<S>()) return *existing;
    auto created = std::make_unique<S>(*this);
    S& ref = *created;
    AddSystem(typeid(S), std::move(created));
    return ref;
  }
  template <typename S>
  S* FindSystem() const {
    for (const auto& entry : systems_)
      if (entry.type == typeid(S)) return static_cast<S*>(entry.system.get());
    return nullptr;
  }

  // While a batch is open, activation hooks wait; closing the outermost batch runs them for
  // every waiting object as one batch (Awake in execution order across all of them). Scene
  // loading uses this. Closing with run = false drops the waiting work (a failed load that
  // deletes what it made).
  void BeginActivationBatch() { ++batchDepth_; }
  void EndActivationBatch(bool run = true);

  // Application events, forwarded to every created component.
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();

  // Runs `work` at the end of the current frame (after destruction).
  void AtEndOfFrame(std::function<void()> work);
  // Destroys, at once, every top-level object not marked to survive scene loads. Used by the
  // scene loader at the end of a frame.
  void UnloadSceneObjects();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct SystemEntry {
    std::type_index type;
    std::unique_ptr<SceneSystem> system;
  };
  void AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system);
  GameObject* InstantiateImpl(const GameObject& original, Transform* parent,
                              const glm::vec3* position, const glm::quat* rotation);
  // Holds the object and component lists in place (no compaction) while a walk is open, so
  // that indices stay valid whatever the visit creates or deletes.
  class WalkGuard {
   public:
    explicit WalkGuard(const Scene& scene) : scene_(scene) { ++scene_.openWalks_; }
    ~WalkGuard() { --scene_.openWalks_; }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

   private:
    const Scene& scene_;
  };
  template <typename F, typename A>
  static bool Continue(F& visit, A& item) {
    using Result = std::invoke_result_t<F&, A&>;
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, bool>,
                  "a scene visit returns void or bool");
    if constexpr (std::is_void_v<Result>) {
      visit(item);
      return true;
    } else {
      return visit(item);
    }
  }

  // Most walks look for one kind of component among thousands: they visit the members of the
  // classes that are one, merged back into creation order. More classes than this go the
  // slow way, over every component.
  static constexpr std::size_t kMaxMergedClasses = 16;
  template <typename T, typename F>
  bool WalkClassesOf(F& visit, bool includeInactive) const {
    struct Cursor {
      std::uint32_t slot;
      std::size_t at;
      std::size_t end;
    };
    std::array<Cursor, kMaxMergedClasses> cursors{};
    std::size_t count = 0;
    std::vector<ClassAnswer>& answers = classAnswers_[std::type_index(typeid(T))];
    if (answers.size() < classMembers_.size()) answers.resize(classMembers_.size());
    for (std::uint32_t slot = 0; slot < classMembers_.size(); ++slot) {
      const std::vector<Component*>& members = classMembers_[slot];
      if (answers[slot] == ClassAnswer::Unknown) {
        // A class is asked about through one of its live members; with none there is
        // nothing to visit anyway.
        auto live = std::find_if(members.begin(), members.end(),
                                 [](const Component* c) { return c != nullptr; });
        if (live == members.end()) continue;
        answers[slot] =
            dynamic_cast<const T*>(*live) != nullptr ? ClassAnswer::Is : ClassAnswer::IsNot;
      }
      if (answers[slot] != ClassAnswer::Is || members.empty()) continue;
      if (count == cursors.size()) return false;
      cursors[count++] = {slot, 0, members.size()};
    }
    for (;;) {
      Component* next = nullptr;
      Cursor* from = nullptr;
      for (std::size_t k = 0; k < count; ++k) {
        Cursor& cursor = cursors[k];
        const std::vector<Component*>& members = classMembers_[cursor.slot];
        while (cursor.at < cursor.end && members[cursor.at] == nullptr) ++cursor.at;
        if (cursor.at == cursor.end) continue;
        Component* c = members[cursor.at];
        if (next == nullptr || c->creationIndex_ < next->creationIndex_) {
          next = c;
          from = &cursor;
        }
      }
      if (next == nullptr) return true;
      ++from->at;
      if (next->destroying_ || next->gameObject_->isTemplate()) continue;
      if (!includeInactive && !next->gameObject_->activeInHierarchy()) continue;
      if (!Continue(visit, *static_cast<T*>(next))) return true;
    }
  }

  // Lifecycle plumbing, used by GameObject and Component.
  void Activate(std::vector<GameObject*>& objects);
  void Deactivate(std::vector<GameObject*>& objects);
  void EnableComponent(Component& component);
  void DisableComponent(Component& component);
  void RegisterComponent(Component& component);
  void QueueStart(Component& component);
  void AddRoot(GameObject& object);
  void RemoveRoot(GameObject& object);
  void MarkDestroy(GameObject& object);
  void DeleteObject(GameObject* object);
  void DeleteComponent(Component& component);
  void RunStartPhase();
  void MergeNewBehaviours();
  void FlushDestruction();
  void CompactBehaviours();
  void CompactObjects();
  static bool MatchesTag(const GameObject* object, std::string_view tag);

  Clock clock_;
  Timeline timeline_;
  // Owning, in creation order; null where deleted until the next compaction.
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::size_t deletedObjects_ = 0;
  std::vector<GameObject*> roots_;  // top level, in order
  std::size_t liveObjects_ = 0;
  std::uint64_t nextCreationIndex_ = 1;

  std::vector<Component*> allComponents_;  // creation order; null where deleted
  // The same per class (dynamic type), slots in the order the classes first came.
  std::vector<std::vector<Component*>> classMembers_;
  std::unordered_map<std::type_index, std::uint32_t> classSlots_;
  // Per type walked for, per class slot: whether that class is one.
  enum class ClassAnswer : std::uint8_t { Unknown, IsNot, Is };
  mutable std::unordered_map<std::type_index, std::vector<ClassAnswer>> classAnswers_;
  // Components whose class overrides Update / LateUpdate, by (execution order, creation); null
  // where deleted.
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Component*> newBehaviours_;  // created since the last merge, with either hook
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> startBatch_;
  std::size_t deletedSlots_ = 0;

  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::uint64_t destroyMarks_ = 0;
  std::vector<std::function<void()>> endOfFrame_;
  std::vector<SystemEntry> systems_;
  bool tearingDown_ = false;
  int batchDepth_ = 0;
  mutable int openWalks_ = 0;  // ForEach walks in progress
  std::vector<Ref<GameObject>> batched_;
};

// The timer scheduler of the current scene.
namespace Timers {
// Calls `fn` once after `seconds` of game time. With an owner (a GameObject or Component)
// the call is dropped once the owner is deleted; an owner-less call must check the Refs it
// captured.
TaskRef After(float seconds, std::function<void()> fn, const Object* owner = nullptr);
void Cancel(TaskRef task);
}  // namespace Timers

}  // namespace sweetshop
