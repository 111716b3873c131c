#pragma once
// Collider: a box, sphere or capsule on a GameObject, solid or a trigger volume.
//
// A collider without a Rigidbody on its object is static (floors, walls, stations). Trigger
// reports follow the physics step (see PhysicsWorld.h): for every pair of a trigger and another
// collider that overlap (narrow phase), OnTriggerEnter on the first step, OnTriggerStay on that
// step and every later one, OnTriggerExit on the first step without overlap. Disabling either
// collider, deactivating or destroying its object ends the pair silently; a pair that forms
// again reports Enter. Both objects' enabled components hear it, each with the other collider.
//
// Shapes are in the object's local space: `center` offsets the shape; a box has full extents
// `size`; a sphere has `radius`; a capsule stands along local Y with `radius` and total
// `height` (including the caps). The object's scale multiplies all of them.

#include "engine/core/Component.h"
#include "engine/core/EnumTraits.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>

namespace sweetshop {

enum class ColliderShape : std::int32_t { Box = 0, Sphere = 1, Capsule = 2 };

// Scene files may name the shape ("Box") or give its number.
template <>
struct EnumTraits<ColliderShape> {
  static constexpr std::array<std::pair<ColliderShape, std::string_view>, 3> kEntries{
      {{ColliderShape::Box, "Box"},
       {ColliderShape::Sphere, "Sphere"},
       {ColliderShape::Capsule, "Capsule"}}};
};

// What the navigation mesh makes of a collider.
enum class NavigationRole : std::int32_t { None = 0, Floor = 1, Obstacle = 2 };

// Listed so that scene files may name the role and a number that is none of these is refused.
template <>
struct EnumTraits<NavigationRole> {
  static constexpr std::array<std::pair<NavigationRole, std::string_view>, 3> kEntries{
      {{NavigationRole::None, "None"},
       {NavigationRole::Floor, "Floor"},
       {NavigationRole::Obstacle, "Obstacle"}}};
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  bool Contains(const glm::vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
           p.z <= max.z;
  }
};

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  static constexpr int kExecutionOrder = -1000;  // registers with physics before game code

  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  bool isTrigger = false;
  NavigationRole navigation = NavigationRole::None;

  template <typename V>
  void Describe(V& v) {
    v("shape", shape);
    v("center", center);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("isTrigger", isTrigger);
    v("navigation", navigation);
  }

  // World-space axis-aligned bounds of the shape as placed now.
  Bounds WorldBounds() const;
  // Call after changing shape fields of an enabled collider at run time. (The next physics
  // step also notices changed shape fields, scale and isTrigger on its own; this makes the
  // change visible to queries at once.)
  void ShapeChanged();
  // The enabled Rigidbody that moves this collider, or nullptr when it is static.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Bumped whenever a collider with a navigation role is enabled, disabled or reshaped, so that
  // the navigation mesh can follow stations that appear during play by comparing epochs.
  static inline std::uint64_t navigationEpoch = 0;

  // Internal: the physics world's record of this collider (an index into its pool).
  std::uint32_t physicsSlot = 0;
};

}  // namespace sweetshop
