#pragma once
// Physics queries on the current scene (Scene::Current()), for game code:
//   Physics::RaycastAll(camera.position, rayDirection)  every collider along a ray, nearest first
//   Physics::Raycast(origin, direction, hit)             the nearest one
// A scene without colliders has no physics world: the queries find nothing.
// Colliders are seen as of the last physics sync (see PhysicsWorld.h).

#include "engine/physics/PhysicsWorld.h"

#include <glm/glm.hpp>

#include <limits>
#include <vector>

namespace sweetshop::Physics {

inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Every hit within maxDistance (world units; unlimited means PhysicsWorld::kMaxRayLength),
// sorted by distance. Trigger volumes are included unless `triggers` says Ignore.
std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance = kUnlimited,
                                   QueryTriggers triggers = QueryTriggers::Collide);
bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
             float maxDistance = kUnlimited, QueryTriggers triggers = QueryTriggers::Collide);

// World gravity of the current scene (units/s^2).
glm::vec3 gravity();
void SetGravity(const glm::vec3& gravity);

}  // namespace sweetshop::Physics
