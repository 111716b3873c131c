#pragma once
// PhysicsWorld: the scene's physics system, on Bullet. Created by the first Collider that is
// enabled (scene.System<PhysicsWorld>()); owned by the scene.
//
// One physics step, FixedStep(Clock::kFixedDeltaTime), called by Scene::Tick:
//   1. sync      colliders follow their Transforms: static colliders (no Rigidbody) and
//                kinematic bodies whose world matrix changed are moved (static colliders may be
//                moved by game code: characters, stations placed at run time); a dynamic body
//                whose Transform game code changed is teleported. Field edits made since the
//                last step (isTrigger, shape fields, scale, Rigidbody flags and mass) are
//                applied here; pending forces are applied to dynamic bodies. A still static
//                collider costs a glance: its Transform's own cache says it has not moved and
//                its shape fields read as they were; everything else gets the whole sync.
//   2. step      Bullet advances one step of dt (no substeps, no interpolation).
//   3. write     dynamic bodies that moved write their placement back into their Transforms.
//   4. triggers  overlap of every pair of a trigger and another collider whose bounds meet,
//                measured during this step by the shapes themselves (touching counts; box
//                bounds alone never do): boxes exactly, other shapes by their distance. A pair
//                of which neither collider was added or moved since it was last measured keeps
//                that answer. Pairs on the same GameObject are never reported.
//   5. report    first every Exit, then for each overlapping pair in a stable order its Enter
//                (when new) and its Stay. Each call goes to every enabled component of both
//                objects whose class overrides a trigger hook (in an order fixed for the
//                pair), each component getting the OTHER collider.
//
// Reports are collected first and dispatched after, so a callback may destroy objects,
// disable colliders or create new ones: before every single call the pair and the listener
// are checked again, and a pair that has ended (collider disabled, object deactivated or being
// destroyed) is dropped silently: no Exit. A pair that forms again reports Enter.
// Overlaps of dynamic bodies are seen from where they stood when the step began (one step
// behind their new placement); static and kinematic colliders are seen where they were synced.
//
// Steady state allocates nothing per step: records, pair lists and the report buffer keep
// their capacity. Adding, removing or reshaping a collider allocates (Bullet objects).
//
// Queries (ray casts, character sweeps) see colliders as of the last sync; SyncTransforms()
// brings moved colliders up to date between steps when a caller needs that.
// Main thread only. Bullet types never leave the physics sources (PhysicsWorldImpl.h and
// PhysicsInternal.h are private to them).

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace sweetshop {

class Collider;
class GameObject;
class Rigidbody;

// Whether a query reports trigger volumes.
enum class QueryTriggers : std::int32_t { Collide = 0, Ignore = 1 };

struct RaycastHit {
  Ref<Collider> collider;
  glm::vec3 point{0.0f};   // world units
  glm::vec3 normal{0.0f};  // unit, facing the ray's origin side of the surface
  float distance = 0.0f;   // from the ray's origin, world units
};

// Which sides a character move touched.
enum class CollisionFlags : std::uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) {
  return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(flag)) != 0;
}

// An upright capsule in world space, for character moves.
struct CharacterCapsule {
  float radius = 0.5f;               // world units
  float height = 2.0f;               // total, caps included; at least 2 x radius
  float skinWidth = 0.01f;           // gap kept from surfaces
  float stepOffset = 0.0f;           // highest ledge walked onto
  float minGroundNormalY = 0.7071f;  // cos(slope limit): flatter surfaces are ground
};

struct CharacterMoveResult {
  glm::vec3 center{0.0f};  // where the capsule's centre ended
  CollisionFlags flags = CollisionFlags::None;
  bool grounded = false;
};

class PhysicsWorld final : public SceneSystem {
 public:
  // Rays longer than this (or unlimited) are cut to it; world units.
  static constexpr float kMaxRayLength = 10000.0f;
  // Passes of Bullet's contact solver a step. The only stacks are goods heaped in a tray; half
  // of Bullet's default ten keep them as still and inside the walls, and the solver is about a
  // fifth of the step.
  static constexpr int kSolverIterations = 5;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void FixedStep(float dt) override;

  // World units per second squared; (0, -9.81, 0) unless set.
  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& gravity);

  // Applies the sync phase now (see above): for queries made after colliders moved this frame.
  void SyncTransforms();

  // Every collider the ray crosses within maxDistance, nearest first, one hit per collider.
  // `direction` need not be unit length; a zero direction finds nothing. A ray that starts
  // inside a shape does not report that shape. `out` is cleared first.
  void RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  std::vector<RaycastHit>& out, QueryTriggers triggers = QueryTriggers::Collide);
  // The nearest hit, or false.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               RaycastHit& hit, QueryTriggers triggers = QueryTriggers::Collide);

  // Moves an upright capsule from `center` by `delta`, sliding along solid colliders that are
  // not dynamic bodies (static colliders and kinematic bodies), never along triggers, and
  // ignoring every collider on `self` and its children. Used by CharacterMover.
  CharacterMoveResult MoveCharacter(const GameObject& self, const glm::vec3& center,
                                    const glm::vec3& delta, const CharacterCapsule& capsule,
                                    bool wasGrounded);

  std::size_t colliderCount() const;
  std::size_t overlappingPairCount() const;  // trigger pairs overlapping after the last step
  std::uint64_t stepCount() const;
  // How often Bullet's memory (all worlds together) has had to come from malloc; blocks it
  // frees are recycled for its next requests. Benchmarks compare it across steps.
  static std::uint64_t libraryAllocationCount();

  // ---- engine plumbing, called by Collider and Rigidbody hooks ----
  void AddCollider(Collider& collider);     // OnEnable
  void RemoveCollider(Collider& collider);  // OnDisable / OnDestroy; ends its pairs silently
  void ShapeChanged(Collider& collider);    // rebuilds the shape now
  void BodyChanged(Rigidbody& body);        // a Rigidbody was enabled, disabled or destroyed
  glm::vec3 BodyVelocity(const Rigidbody& body, bool angular) const;
  void SetBodyVelocity(Rigidbody& body, const glm::vec3& velocity, bool angular);
  bool BodySleeping(const Rigidbody& body) const;
  void WakeBody(Rigidbody& body);

 private:
  friend struct PhysicsAccess;  // the engine's query files (PhysicsInternal.h)
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sweetshop
