#pragma once
// PoolMgr: parks scene objects that are no longer needed under a name, inactive, and hands
// them out again by that name, oldest first; with nothing parked it makes a fresh copy of the
// prefab of that name (assets/prefabs/<name>.json). A BaseManager single instance; the game
// manager clears it when a level starts.
//
// Layout in the scene: one root object "POOL" per scene, one child "pool:<name of the object
// that opened the group>" per name, the parked objects under it.
//
// Rules of use:
//   - PushObj deactivates the object and re-parents it (keeping its world placement); the
//     pool does not own it: it goes with its scene like any other object. Parked objects that
//     were destroyed meanwhile are skipped when taking.
//   - A root or group object that went with an earlier scene is made again on the next park.
//   - Clear forgets the groups and the root without destroying them (they go with their scene).
//   - GetObj returns nullptr, with the resource loader's error in the log, for a name that is
//     neither parked nor a prefab.
// Main thread only.

#include "engine/core/Object.h"
#include "framework/BaseManager.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

class GameObject;

// One group of parked objects.
class SubPoolData {
 public:
  // Makes "pool:<obj's name>" under `poolObj` (keeping its world placement) and parks `obj`.
  SubPoolData(GameObject& obj, GameObject& poolObj);

  // Deactivates `obj`, appends it and makes it a child of the group object.
  void PushObj(GameObject& obj);
  // The oldest live parked object, activated and moved to the scene's top level (keeping its
  // world placement); nullptr when none is left.
  GameObject* GetObj();
  // Parked objects that are still alive.
  std::size_t Count() const;

  Ref<GameObject> fatherObj;
  std::vector<Ref<GameObject>> SubPoolList;  // oldest first
};

class PoolMgr : public BaseManager<PoolMgr> {
 public:
  void PushObj(const std::string& name, GameObject* obj);
  // A parked object of that name, else a fresh copy of the prefab `name` named `name` (not
  // registered anywhere); nullptr when neither exists or no scene is current.
  GameObject* GetObj(const std::string& name);
  void Clear();

  std::map<std::string, SubPoolData, std::less<>> Pool;
  Ref<GameObject> PoolObj;  // "POOL", made on the first park

 private:
  friend class BaseManager<PoolMgr>;
  PoolMgr() = default;
};

}  // namespace sweetshop
