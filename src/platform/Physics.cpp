/*
 * Forwards ray casts and gravity to the current scene's PhysicsWorld, looked up afresh on each
 * call, so no world pointer is kept here across a scene change.
 */
#include "platform/Physics.h"

#include "platform/Scene.h"

namespace sweetshop::Physics {
namespace {

PhysicsWorld* CurrentWorld() {
  Scene* scene = Scene::Current();
  return scene ? scene->FindSystem<PhysicsWorld>() : nullptr;
}

}  // namespace

std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance, QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  if (PhysicsWorld* world = CurrentWorld())
    world->RaycastAll(origin, direction, maxDistance, hits, triggers);
  return hits;
}

bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
             float maxDistance, QueryTriggers triggers) {
  PhysicsWorld* world = CurrentWorld();
  return world && world->Raycast(origin, direction, maxDistance, hit, triggers);
}

glm::vec3 gravity() {
  PhysicsWorld* world = CurrentWorld();
  return world ? world->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

// Goes through System where the reads use FindSystem. With no current scene the value is dropped,
// and gravity() goes on answering -9.81 on y.
void SetGravity(const glm::vec3& value) {
  if (Scene* scene = Scene::Current()) scene->System<PhysicsWorld>().SetGravity(value);
}

}  // namespace sweetshop::Physics
