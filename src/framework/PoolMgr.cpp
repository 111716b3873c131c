/*
 * Keeps inactive scene objects in named groups for reuse. PoolMgr::PushObj makes sure that the
 * root and the group object exist in the parked object's scene, then SubPoolData deactivates and
 * stores it; GetObj takes from the group first and falls back to copying a prefab. The lists hold
 * references that do not own, so entries may die while parked.
 */
#include "framework/PoolMgr.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace sweetshop {
namespace {

GameObject* MakeGroupObject(const GameObject& obj, GameObject& poolObj) {
  GameObject* father = poolObj.scene().CreateObject("pool:" + obj.name());
  father->transform().SetParent(&poolObj.transform(), true);
  return father;
}

}  // namespace

SubPoolData::SubPoolData(GameObject& obj, GameObject& poolObj)
    : fatherObj(MakeGroupObject(obj, poolObj)) {
  PushObj(obj);
}

void SubPoolData::PushObj(GameObject& obj) {
  obj.SetActive(false);
  // Duplicates are not filtered, so park an object only once per taking.
  SubPoolList.emplace_back(&obj);
  if (GameObject* father = fatherObj.Get()) obj.transform().SetParent(&father->transform(), true);
}

GameObject* SubPoolData::GetObj() {
  while (!SubPoolList.empty()) {
    GameObject* obj = SubPoolList.front().Get();
    SubPoolList.erase(SubPoolList.begin());
    // Entries are removed before this test, so dead ones are dropped on the way: with A destroyed
    // in A, B, C, the call returns B and leaves C.
    if (obj == nullptr || obj->isDestroying()) continue;
    obj->SetActive(true);
    obj->transform().SetParent(nullptr, true);
    return obj;
  }
  return nullptr;
}

std::size_t SubPoolData::Count() const {
  return static_cast<std::size_t>(
      std::count_if(SubPoolList.begin(), SubPoolList.end(), [](const Ref<GameObject>& r) {
        const GameObject* o = r.Get();
        return o != nullptr && !o->isDestroying();
      }));
}

void PoolMgr::PushObj(const std::string& name, GameObject* obj) {
  SWEETSHOP_GUARD(obj != nullptr && !obj->isDestroying(), Error,
                  "framework: the pool cannot park a missing object under '{}'", name);
  Scene& scene = obj->scene();
  GameObject* root = PoolObj.Get();
  if (root == nullptr || root->isDestroying() || &root->scene() != &scene) {
    root = scene.CreateObject("POOL");
    PoolObj = root;
  }
  auto it = Pool.find(name);
  if (it == Pool.end()) {
    Pool.emplace(name, SubPoolData(*obj, *root));
    // The SubPoolData constructor has already parked the object; going on would list it twice.
    return;
  }
  SubPoolData& group = it->second;
  GameObject* father = group.fatherObj.Get();
  if (father == nullptr || father->isDestroying() || &father->scene() != &scene) {
    // The group object went with an earlier scene (or was destroyed): its parked objects did too.
    group.fatherObj = MakeGroupObject(*obj, *root);
    // Entries still alive stay in the list, in their old order.
    std::erase_if(group.SubPoolList, [](const Ref<GameObject>& r) { return !r.IsAlive(); });
  }
  group.PushObj(*obj);
}

GameObject* PoolMgr::GetObj(const std::string& name) {
  if (auto it = Pool.find(name); it != Pool.end() && it->second.Count() > 0) {
    if (GameObject* obj = it->second.GetObj()) return obj;
  }
  Scene* scene = Scene::Current();
  SWEETSHOP_GUARD_NOT_NULL_V(scene, nullptr, Error,
                             "framework: no scene is running; the pool cannot make '{}'", name);
  GameObject* prefab = Resources::Load(*scene, name);
  if (prefab == nullptr) return nullptr;  // the loader has logged why
  GameObject* copy = scene->Instantiate(*prefab);
  // Named after the key, so a group this copy later opens is called "pool:" plus that name.
  if (copy != nullptr) copy->SetName(name);
  return copy;
}

void PoolMgr::Clear() {
  Pool.clear();
  // The next park makes a new "POOL", even if the old one is still in the scene.
  PoolObj.Reset();
}

}  // namespace sweetshop
