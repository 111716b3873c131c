// The object pool: parked objects come back oldest first; a prefab copy fills in otherwise.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/PoolMgr.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// The pool is one shared object while the scene belongs to each test. The destructor body runs
// before the members are destroyed, so the pool forgets its parked objects while the scene that
// owns them still exists.
class PoolMgr_InAScene : public ::testing::Test {
 protected:
  PoolMgr_InAScene() {
    // The file is called Bread but the object inside is BreadTemplate. This lets a later test show
    // that a fresh copy takes the name it was requested by.
    assets.WriteObjectFile("prefabs/Bread.json", "BreadTemplate");
    pool.Clear();
  }
  ~PoolMgr_InAScene() override { pool.Clear(); }

  GameObject* Good(const char* name, glm::vec3 position) {
    GameObject* o = scene.CreateObject(name);
    o->transform().SetPosition(position);
    return o;
  }

  // Declared before scene and therefore destroyed after it, so the asset files outlast the objects
  // made from them.
  test::TempAssets assets;
  Scene scene;
  PoolMgr& pool = PoolMgr::GetInstance();
};

TEST_F(PoolMgr_InAScene, ParkedObjectsHangInactiveUnderTheirGroupAndComeBackOldestFirst) {
  GameObject* first = Good("Bread", {1, 2, 3});
  GameObject* second = Good("Bread", {4, 5, 6});
  pool.PushObj("Bread", first);
  pool.PushObj("Bread", second);

  GameObject* root = scene.Find("POOL");
  ASSERT_NE(root, nullptr);
  // Each group is a child of the root, named "pool:" followed by the name the object was parked
  // under.
  Transform* group = root->transform().Find("pool:Bread");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->childCount(), 2u);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform().parent(), group);

  EXPECT_EQ(pool.GetObj("Bread"), first);
  EXPECT_TRUE(first->activeInHierarchy());
  EXPECT_EQ(first->transform().parent(), nullptr);
  // Parking and taking back change the parent twice, and the world position must come through both
  // unchanged.
  EXPECT_EQ(first->transform().position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(pool.GetObj("Bread"), second);
  // The at call would throw if the group had been erased, so this checks both that it exists and
  // that it is empty.
  EXPECT_EQ(pool.Pool.at("Bread").Count(), 0u) << "the group stays while empty";
}

TEST_F(PoolMgr_InAScene, AnEmptyGroupOrUnknownParkNameMakesAFreshCopyOfThePrefab) {
  pool.PushObj("Bread", Good("Bread", {}));
  // This takes the one parked object. The next request finds the group empty and has to fall back
  // to the prefab.
  ASSERT_NE(pool.GetObj("Bread"), nullptr);
  GameObject* fresh = pool.GetObj("Bread");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->name(), "Bread");
  EXPECT_TRUE(fresh->activeInHierarchy());
  EXPECT_FALSE(fresh->isTemplate());
}

TEST_F(PoolMgr_InAScene, ANameThatIsNeitherParkedNorAPrefabGivesNothingWithAnError) {
  CaptureSink log;
  // Nothing is parked under this name and the fixture wrote no prefab file for it, so both sources
  // fail and the caller gets null.
  EXPECT_EQ(pool.GetObj("Croissant"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Croissant"));
}

TEST_F(PoolMgr_InAScene, ParkingAfterClearMakesANewRootAndGroup) {
  pool.PushObj("Bread", Good("Bread", {}));
  pool.Clear();
  pool.PushObj("Bread", Good("Bread", {}));
  int roots = 0;
  // Goes through the root objects because Find returns a single match and could not show that two
  // roots share the name. The old root and the new one must each have their own group.
  for (GameObject* r : scene.rootObjects()) {
    if (r->name() != "POOL") continue;
    ++roots;
    EXPECT_NE(r->transform().Find("pool:Bread"), nullptr);
  }
  EXPECT_EQ(roots, 2) << "the old root is not destroyed by Clear; it goes with its scene";
}

TEST_F(PoolMgr_InAScene, ARootLostWithAnEarlierSceneIsMadeAgainWithoutAClear) {
  pool.PushObj("Bread", Good("Bread", {}));
  // The pool is not told about the unload, so it still refers to a root and a parked object that
  // no longer exist.
  scene.UnloadSceneObjects();
  GameObject* next = Good("Bread", {});
  pool.PushObj("Bread", next);
  GameObject* root = scene.Find("POOL");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(next->transform().parent(), root->transform().Find("pool:Bread"));
  // The lost object was parked first, so taking the oldest comes to it before next.
  EXPECT_EQ(pool.GetObj("Bread"), next) << "the parked object lost with the scene is skipped";
}

TEST_F(PoolMgr_InAScene, AParkedObjectDestroyedMeanwhileIsSkipped) {
  GameObject* doomed = Good("Bread", {});
  GameObject* kept = Good("Bread", {});
  pool.PushObj("Bread", doomed);
  pool.PushObj("Bread", kept);
  // No frame runs after this, so the object is merely marked for destruction. It was parked first
  // and must already be passed over.
  scene.Destroy(doomed);
  EXPECT_EQ(pool.GetObj("Bread"), kept);
}

}  // namespace
}  // namespace sweetshop
