// The engine semantics the game's timing rules rest on: activation hooks, start order,
// execution order, destruction and handles.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <functional>
#include <random>
#include <utility>

namespace sweetshop {
namespace {

using test::Probe;
using Journal = std::vector<std::string>;

Probe* AddProbe(GameObject& object, Journal& journal, std::string label) {
  return object.AddComponent<Probe>(journal, std::move(label));
}

TEST(Scene_Activation, CreationHooksRunInsideTheActivatingCallAndOnlyTheFirstTime) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* object = scene.CreateObject("Station", nullptr, /*active=*/false);
  object->AddComponent<Probe>(journal, "p");
  EXPECT_TRUE(journal.empty()) << "an object that was never active has not created its components";

  object->SetActive(true);
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable"}));

  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable"}));
}

TEST(Scene_Activation, ActivatingAParentCreatesTheComponentsOfItsActiveChildrenOnly) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* level = scene.CreateObject("Level1", nullptr, false);
  GameObject* shown = scene.CreateObject("Shown", &level->transform());
  GameObject* hidden = scene.CreateObject("Hidden", &level->transform(), false);
  AddProbe(*shown, journal, "shown");
  AddProbe(*hidden, journal, "hidden");
  level->SetActive(true);
  EXPECT_EQ(journal, (Journal{"shown.Awake", "shown.OnEnable"}));
  EXPECT_TRUE(shown->activeInHierarchy());
  EXPECT_FALSE(hidden->activeInHierarchy());
}

TEST(Scene_Activation, AddingAComponentToAnActiveObjectCreatesItAtOnce) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* object = scene.CreateObject("A");
  AddProbe(*object, journal, "p");
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable"}));
}

TEST(Scene_Activation, ADisabledComponentIsCreatedButNotEnabledUntilEnabled) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* object = scene.CreateObject("A", nullptr, false);
  Probe* probe = AddProbe(*object, journal, "p");
  probe->SetEnabled(false);
  object->SetActive(true);
  EXPECT_EQ(journal, (Journal{"p.Awake"}));
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"p.Awake"})) << "no Start or Update while disabled";
  probe->SetEnabled(true);
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST(Scene_Frame, StartRunsOnceBeforeTheFirstUpdate) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  AddProbe(*scene.CreateObject("A"), journal, "p");
  scene.Tick(1 / 60.0f);
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate",
                              "p.Update", "p.LateUpdate"}));
}

class Spawner : public Component {
 public:
  Journal* journal = nullptr;
  bool spawned = false;
  void Update() override {
    if (spawned) return;
    spawned = true;
    AddProbe(*scene().CreateObject("Child"), *journal, "child");
  }
};

TEST(Scene_Frame, AComponentMadeDuringUpdateStartsInTheNextFrame) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  scene.CreateObject("S")->AddComponent<Spawner>()->journal = &journal;
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"child.Awake", "child.OnEnable"}));
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"child.Awake", "child.OnEnable", "child.Start", "child.Update",
                              "child.LateUpdate"}));
}

template <int Order>
class Ordered : public Component {
 public:
  static constexpr int kExecutionOrder = Order;
  Journal* journal = nullptr;
  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("Late"); }
  void Note(const char* hook) {
    if (journal) journal->push_back(std::string(hook) + std::to_string(Order));
  }
};

TEST(Scene_Frame, ExecutionOrderOrdersStartUpdateAndLateUpdateThenCreationOrder) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  // Created in the reverse of their order, on one inactive parent activated at once.
  GameObject* root = scene.CreateObject("Root", nullptr, false);
  scene.CreateObject("c", &root->transform())->AddComponent<Ordered<5>>()->journal = &journal;
  scene.CreateObject("b", &root->transform())->AddComponent<Ordered<0>>()->journal = &journal;
  scene.CreateObject("a", &root->transform())->AddComponent<Ordered<-10>>()->journal = &journal;
  root->SetActive(true);
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"Awake-10", "Awake0", "Awake5", "Start-10", "Start0", "Start5",
                              "Update-10", "Update0", "Update5", "Late-10", "Late0", "Late5"}));
}

// Update and LateUpdate reach only classes that override them; the lists they are kept in
// must still honour execution order across classes with different hooks, hooks inherited
// from a base class, and components made without class information.
struct Noter : Component {
  Journal* journal = nullptr;
  std::string label;
  void Note(const char* hook) { journal->push_back(label + "." + hook); }
};
struct UpdateOnly : Noter {
  void Update() override { Note("Update"); }
};
struct LateOnly : Noter {
  static constexpr int kExecutionOrder = -5;
  void LateUpdate() override { Note("Late"); }
};
struct Both : UpdateOnly {  // Update inherited
  static constexpr int kExecutionOrder = 3;
  void LateUpdate() override { Note("Late"); }
};
struct Neither : Noter {};

static_assert(HooksOf<UpdateOnly>() == kHookUpdate);
static_assert(HooksOf<LateOnly>() == kHookLateUpdate);
static_assert(HooksOf<Both>() == (kHookUpdate | kHookLateUpdate));
static_assert(HooksOf<Neither>() == 0);
static_assert(HooksOf<test::Probe>() == (kHookUpdate | kHookLateUpdate));

TEST(Scene_Frame, UpdateAndLateUpdateReachEveryOverridingClassInExecutionOrder) {
  Journal journal;
  Scene scene;
  GameObject* object = scene.CreateObject("o");
  auto add = [&](Noter* n, std::string label) {
    n->journal = &journal;
    n->label = std::move(label);
  };
  add(object->AddComponent<Both>(), "both");
  add(object->AddComponent<UpdateOnly>(), "update");
  add(object->AddComponent<Neither>(), "neither");
  add(object->AddComponent<LateOnly>(), "late");
  // Made by a factory that knows no class information: it must not lose its hooks.
  auto made = std::make_unique<UpdateOnly>();
  add(made.get(), "made");
  object->AddComponent(std::move(made), -20, nullptr);
  auto* doomed = object->AddComponent<UpdateOnly>();
  add(doomed, "doomed");
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"made.Update", "update.Update", "doomed.Update", "both.Update",
                              "late.Late", "both.Late"}));
  journal.clear();
  scene.Destroy(doomed);
  add(object->AddComponent<LateOnly>(), "late2");
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(journal, (Journal{"made.Update", "update.Update", "both.Update", "late.Late",
                              "late2.Late", "both.Late"}));
}

TEST(Scene_Destruction, HappensAtTheEndOfTheFrameWithOnDestroyOnceAndChildrenToo) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* parent = scene.CreateObject("Parent");
  GameObject* child = scene.CreateObject("Child", &parent->transform());
  AddProbe(*parent, journal, "parent");
  Probe* childProbe = AddProbe(*child, journal, "child");
  Ref<Probe> handle(childProbe);
  Ref<GameObject> childHandle(child);
  journal.clear();

  scene.Destroy(parent);
  scene.Destroy(parent);  // twice is once
  EXPECT_TRUE(handle) << "still there until the end of the frame";
  EXPECT_EQ(scene.FindWithTag("Untagged"), nullptr) << "queries skip what is being destroyed";
  scene.Tick(1 / 60.0f);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "child.OnDestroy"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "parent.OnDestroy"), 1);
  EXPECT_EQ(scene.liveObjectCount(), 0u);
}

TEST(Scene_Destruction, AfterADelayOfGameTime) {
  Scene scene;
  Ref<GameObject> object(scene.CreateObject("Note"));
  scene.Destroy(object.Get(), 0.5f);
  test::TickSeconds(scene, 0.45f);
  EXPECT_TRUE(object);
  test::TickSeconds(scene, 0.1f);
  EXPECT_FALSE(object);
}

TEST(Scene_Destruction, AComponentAloneLeavesItsObject) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* object = scene.CreateObject("A");
  Ref<Probe> probe(AddProbe(*object, journal, "p"));
  scene.Destroy(probe.Get());
  scene.Tick(1 / 60.0f);
  EXPECT_FALSE(probe);
  EXPECT_EQ(object->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(object->name(), "A");
}

// An object deleted between frames leaves a hole in the update lists. The next frame squeezes
// the holes out as it merges the behaviours made since; a list that gains nobody must be
// numbered again all the same, or a deletion at the end of that frame clears the wrong place
// (another behaviour stops for good, and the deleted one is left in the list).
TEST(Scene_Destruction, ADeletionBetweenFramesLeavesEveryOtherBehaviourRunning) {
  for (const bool lateGains : {true, false}) {
    SCOPED_TRACE(lateGains ? "only the late list gains" : "only the update list gains");
    Journal journal;
    Scene scene;
    auto add = [&](auto* behaviour, const char* label) {
      behaviour->journal = &journal;
      behaviour->label = label;
      return behaviour;
    };
    auto both = [&](const char* label) {
      GameObject* object = scene.CreateObject(label);
      add(object->AddComponent<UpdateOnly>(), label);
      add(object->AddComponent<LateOnly>(), label);
      return object;
    };
    GameObject* first = both("first");
    GameObject* second = both("second");
    both("third");
    scene.Tick(1 / 60.0f);
    scene.DestroyImmediate(first);
    GameObject* made = scene.CreateObject("made");
    if (lateGains) {
      add(made->AddComponent<LateOnly>(), "made");
    } else {
      add(made->AddComponent<UpdateOnly>(), "made");
    }
    scene.Destroy(second);  // deleted at the end of the next frame
    scene.Tick(1 / 60.0f);
    journal.clear();
    scene.Tick(1 / 60.0f);
    EXPECT_EQ(journal, lateGains ? (Journal{"third.Update", "third.Late", "made.Late"})
                                 : (Journal{"third.Update", "made.Update", "third.Late"}));
  }
}

TEST(Scene_Handles, AHandleReadsEmptyOnceItsTargetIsDeletedEvenIfTheSlotIsReused) {
  Scene scene;
  Ref<GameObject> first(scene.CreateObject("First"));
  scene.DestroyImmediate(first.Get());
  EXPECT_FALSE(first);
  GameObject* second = scene.CreateObject("Second");  // likely reuses the slot
  EXPECT_FALSE(first);
  EXPECT_EQ(Ref<GameObject>(second).Get(), second);
}

TEST(Scene_Queries, FindByTagPathAndClassSeeActiveObjectsInCreationOrder) {
  Journal journal;
  Scene scene;
  GameObject* shop = scene.CreateObject("Shop");
  GameObject* counter = scene.CreateObject("Counter_01", &shop->transform());
  GameObject* queue = scene.CreateObject("Queue", &counter->transform());
  queue->SetTag("Queue");
  GameObject* off = scene.CreateObject("Off", &shop->transform(), false);
  Probe* a = AddProbe(*counter, journal, "a");
  AddProbe(*off, journal, "off");
  Probe* b = AddProbe(*queue, journal, "b");

  EXPECT_EQ(scene.Find("Shop/Counter_01/Queue"), queue);
  EXPECT_EQ(scene.Find("Shop/Off"), nullptr);
  EXPECT_EQ(scene.Find("Shop/Nope"), nullptr);
  EXPECT_EQ(scene.FindWithTag("Queue"), queue);
  EXPECT_EQ(scene.FindObjectsOfType<Probe>(), (std::vector<Probe*>{a, b}));
  EXPECT_EQ(scene.FindObjectsOfType<Probe>(true).size(), 3u);
  EXPECT_EQ(shop->GetComponentInChildren<Probe>(), a);
  EXPECT_EQ(queue->GetComponentInParent<Probe>(), b);
  EXPECT_EQ(scene.CreateObject("x", &queue->transform())->GetComponentInParent<Probe>(), b);
}

// Deleting an object must not reorder the others, and a reused handle slot must not make a
// newer object look older.
TEST(Scene_Queries, TagQueriesKeepCreationOrderAfterDeletions) {
  Scene scene;
  std::vector<GameObject*> made;
  auto make = [&](const char* name) {
    GameObject* object = scene.CreateObject(name);
    object->SetTag("Goods");
    made.push_back(object);
    return object;
  };
  for (const char* name : {"A", "B", "C", "D", "E"}) make(name);
  scene.CreateObject("Plain");
  auto names = [&] {
    std::vector<std::string> out;
    for (GameObject* o : scene.FindGameObjectsWithTag("Goods")) out.push_back(o->name());
    return out;
  };

  scene.DestroyImmediate(made[0]);  // A
  EXPECT_EQ(scene.FindWithTag("Goods"), made[1]) << "the oldest left is B";
  scene.DestroyImmediate(made[2]);  // C
  make("F");                        // may take a freed handle slot
  make("G");
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "D", "E", "F", "G"}));

  // Deferred destruction, a subtree and a copy go the same way.
  GameObject* holder = make("H");
  GameObject* inner = scene.CreateObject("I", &holder->transform());
  inner->SetTag("Goods");
  scene.Destroy(made[1]);  // B
  scene.Tick(1.0f / 60.0f);
  scene.Instantiate(*made[3]);  // a copy of D, named D too
  scene.DestroyImmediate(holder);
  make("J");
  EXPECT_EQ(names(), (std::vector<std::string>{"D", "E", "F", "G", "D", "J"}));
  EXPECT_EQ(scene.FindWithTag("Goods"), made[3]);
}

// The walks answer as the list queries do, object by object: component creation order (not
// object order), inactive objects only when asked, never templates or what is on its way out.
TEST(Scene_Queries, WalksByClassAndTagVisitWhatTheListQueriesReturnInTheSameOrder) {
  Journal journal;
  Scene scene;
  GameObject* first = scene.CreateObject("First");
  GameObject* off = scene.CreateObject("Off", nullptr, false);
  GameObject* gone = scene.CreateObject("Gone");
  GameObject* leaving = scene.CreateObject("Leaving");
  GameObject* last = scene.CreateObject("Last");
  GameObject* prefab = scene.CreateTemplate("Prefab");
  for (GameObject* o : {first, off, gone, leaving, last, prefab}) {
    AddProbe(*o, journal, o->name());
    o->SetTag("Goods");
  }
  AddProbe(*first, journal, "First again");  // made after the others: visited after them
  scene.DestroyImmediate(gone);              // leaves a hole in the lists
  scene.Destroy(leaving);                    // still there until the end of the frame

  auto probes = [&](bool includeInactive) {
    std::vector<std::string> out;
    scene.ForEachObjectOfType<Probe>([&](Probe& p) { out.push_back(p.label); }, includeInactive);
    return out;
  };
  auto labels = [](const std::vector<Probe*>& list) {
    std::vector<std::string> out;
    for (const Probe* p : list) out.push_back(p->label);
    return out;
  };
  EXPECT_EQ(probes(false), (std::vector<std::string>{"First", "Last", "First again"}));
  EXPECT_EQ(probes(true), (std::vector<std::string>{"First", "Off", "Last", "First again"}));
  EXPECT_EQ(probes(false), labels(scene.FindObjectsOfType<Probe>()));
  EXPECT_EQ(probes(true), labels(scene.FindObjectsOfType<Probe>(true)));

  std::vector<GameObject*> tagged;
  scene.ForEachGameObjectWithTag("Goods", [&](GameObject& o) { tagged.push_back(&o); });
  EXPECT_EQ(tagged, (std::vector<GameObject*>{first, last}));
  EXPECT_EQ(tagged, scene.FindGameObjectsWithTag("Goods"));

  // A visit that returns false ends the walk.
  std::vector<std::string> untilLast;
  scene.ForEachObjectOfType<Probe>([&](Probe& p) {
    untilLast.push_back(p.label);
    return p.label != "Last";
  });
  EXPECT_EQ(untilLast, (std::vector<std::string>{"First", "Last"}));
  EXPECT_EQ(scene.FindObjectOfType<Probe>(true), first->GetComponent<Probe>());
}

namespace {
// A base class walked for, with as many subclasses as a test asks for; `order` is the place
// the walk should visit it at.
struct Kind : Component {
  int order = 0;
};
template <int N>
struct KindOf : Kind {};
struct Other : Component {};

template <int... N>
void AddKinds(Scene& scene, std::vector<GameObject*>& objects, int& order,
              std::integer_sequence<int, N...> /*kinds*/) {
  // Round-robin over the classes, two rounds, so that creation order mixes them.
  for (int round = 0; round < 2; ++round) {
    ((objects.push_back(scene.CreateObject("K")),
      objects.back()->AddComponent<KindOf<N>>()->order = order++,
      objects.back()->AddComponent<Other>()),
     ...);
  }
}
}  // namespace

// A walk for a base class visits its subclasses' members in creation order across the
// classes, with few subclasses and with more than a walk merges at once; deletions before and
// after the lists are squeezed must leave the right members.
TEST(Scene_Queries, AWalkForABaseClassKeepsCreationOrderAcrossItsSubclasses) {
  auto walk = [](const Scene& scene) {
    std::vector<int> orders;
    scene.ForEachObjectOfType<Kind>([&](const Kind& k) { orders.push_back(k.order); });
    return orders;
  };
  auto run = [&](auto kinds) {
    Scene scene;
    std::vector<GameObject*> objects;
    int order = 0;
    // A class whose only member is gone before the first walk asks about it.
    scene.DestroyImmediate(&scene.CreateObject("Early")->AddComponent<KindOf<99>>()->gameObject());
    AddKinds(scene, objects, order, kinds);
    std::vector<int> expected(static_cast<std::size_t>(order));
    for (int i = 0; i < order; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(walk(scene), expected);

    scene.DestroyImmediate(objects.front());
    scene.Destroy(objects[2]);
    scene.Tick(1.0f / 60.0f);  // squeezes the lists
    scene.DestroyImmediate(objects.back());
    objects.front() = scene.CreateObject("Late");
    objects.front()->AddComponent<KindOf<99>>()->order = order;
    expected.erase(expected.begin() + 2);
    expected.erase(expected.begin());
    expected.back() = order;
    EXPECT_EQ(walk(scene), expected);
    EXPECT_EQ(scene.FindObjectsOfType<Other>().size(), objects.size() - 3);
  };
  run(std::integer_sequence<int, 0, 1, 2>{});
  run(std::make_integer_sequence<int, 20>{});
}

// What a visit may do to the scene: each candidate is judged at its turn, new ones wait for the
// next walk, and deleting many objects at once must not move the walk's place in the list.
TEST(Scene_Queries, AWalkSkipsWhatItsVisitRemovesAndDoesNotVisitWhatItMakes) {
  Journal journal;
  Scene scene;
  std::vector<GameObject*> made;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    made.push_back(scene.CreateObject(name));
    AddProbe(*made.back(), journal, name);
  }
  std::vector<std::string> visited;
  scene.ForEachObjectOfType<Probe>([&](Probe& p) {
    visited.push_back(p.label);
    if (p.label != "A") return;
    AddProbe(*scene.CreateObject("New"), journal, "New");
    AddProbe(*made[1], journal, "B again");
    scene.DestroyImmediate(made[1]);  // B, deleted at once
    scene.Destroy(made[2]);           // C, at the end of the frame
    made[3]->SetActive(false);        // D
    scene.DestroyImmediate(made[0]);  // A itself, while it is being visited
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"A", "E", "F"}));

  // Enough deletions in one visit to squeeze the object list, were it not held still.
  std::vector<GameObject*> goods;
  for (int i = 0; i < 70; ++i) {
    goods.push_back(scene.CreateObject("Good" + std::to_string(i)));
    goods.back()->SetTag("Goods");
  }
  std::vector<std::string> names;
  scene.ForEachGameObjectWithTag("Goods", [&](GameObject& o) {
    names.push_back(o.name());
    if (&o != goods[0]) return;
    for (int i = 1; i < 60; ++i)
      if (i % 10 != 0) scene.DestroyImmediate(goods[static_cast<std::size_t>(i)]);
    GameObject* late = scene.CreateObject("Late");
    late->SetTag("Goods");
  });
  std::vector<std::string> expected{"Good0"};
  for (int i = 10; i < 70; ++i)
    if (i % 10 == 0 || i >= 60) expected.push_back("Good" + std::to_string(i));
  EXPECT_EQ(names, expected);
  names.clear();
  scene.ForEachGameObjectWithTag("Goods", [&](GameObject& o) { names.push_back(o.name()); });
  expected.push_back("Late");
  EXPECT_EQ(names, expected) << "the next walk sees the object made during the last one";
}

struct BaseKind : Component {};
struct DerivedKind : BaseKind {};
struct OtherKind : Component {};
struct Kinded {
  virtual ~Kinded() = default;
  virtual int Kind() const = 0;
};
struct WithInterface : Component, Kinded {
  int Kind() const override { return 7; }
};
struct PaddingFirst {
  virtual ~PaddingFirst() = default;
  double padding[3] = {};
};
// Its Component part does not start the object: a cast must move the pointer.
struct OffsetKind : PaddingFirst, Component {};
template <int N>
struct Numbered : Component {};

// Lookups by type remember per class whether it is the wanted one; the answers must stay
// those of dynamic_cast for subclasses, interfaces, shifted bases and many classes at once.
TEST(Scene_Queries, LookupsByTypeFindSubclassesInterfacesAndShiftedBases) {
  Scene scene;
  GameObject* object = scene.CreateObject("Object");
  object->AddComponent<OtherKind>();
  auto* derived = object->AddComponent<DerivedKind>();
  auto* shifted = object->AddComponent<OffsetKind>();
  object->AddComponent<WithInterface>();
  GameObject* plain = scene.CreateObject("Plain");
  plain->AddComponent<OtherKind>();
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reads remembered answers
    SCOPED_TRACE(pass);
    EXPECT_EQ(object->GetComponent<BaseKind>(), derived);
    EXPECT_EQ(object->GetComponent<DerivedKind>(), derived);
    EXPECT_EQ(object->GetComponent<OffsetKind>(), shifted);
    ASSERT_NE(object->GetComponent<Kinded>(), nullptr);
    EXPECT_EQ(object->GetComponent<Kinded>()->Kind(), 7);
    EXPECT_EQ(plain->GetComponent<BaseKind>(), nullptr);
    EXPECT_EQ(plain->GetComponent<Kinded>(), nullptr);
    const Component* constDerived = derived;
    EXPECT_EQ(ComponentCast<BaseKind>(constDerived), derived);
    EXPECT_EQ(ComponentCast<OtherKind>(constDerived), nullptr);
  }

  // More classes than the table has places: clashing answers are asked again, never mixed up.
  GameObject* many = scene.CreateObject("Many");
  std::vector<Component*> added;
  [&]<int... N>(std::integer_sequence<int, N...>) {
    (added.push_back(many->AddComponent<Numbered<N>>()), ...);
  }
  (std::make_integer_sequence<int, 100>{});
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Component*> found;
    [&]<int... N>(std::integer_sequence<int, N...>) {
      (found.push_back(many->GetComponent<Numbered<N>>()), ...);
    }
    (std::make_integer_sequence<int, 100>{});
    EXPECT_EQ(found, added);
  }
}

TEST(Transform_Hierarchy, SetParentKeepsOrReplacesTheWorldPlacement) {
  Scene scene;
  GameObject* parent = scene.CreateObject("Parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  GameObject* item = scene.CreateObject("Item");
  item->transform().SetPosition({1, 2, 3});

  item->transform().SetParent(&parent->transform(), true);
  glm::vec3 kept = item->transform().position();
  EXPECT_NEAR(kept.x, 1, 1e-4);
  EXPECT_NEAR(kept.y, 2, 1e-4);
  EXPECT_NEAR(kept.z, 3, 1e-4);

  item->transform().SetParent(nullptr, true);
  item->transform().SetLocalPosition({0, 0, 1});
  item->transform().SetParent(&parent->transform(), false);
  // Local (0,0,1) under a parent turned +90 about Y lands one unit to the parent's right.
  glm::vec3 moved = item->transform().position();
  EXPECT_NEAR(moved.x, 11, 1e-4);
  EXPECT_NEAR(moved.z, 0, 1e-4);
  EXPECT_EQ(parent->transform().GetChild(0), &item->transform());
}

// The world matrix rebuilt from the local values up the chain, without any cache.
glm::mat4 FreshWorldMatrix(const Transform& t) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) *
                          glm::mat4_cast(t.localRotation()) *
                          glm::scale(glm::mat4(1.0f), t.localScale());
  return t.parent() ? FreshWorldMatrix(*t.parent()) * local : local;
}

void ExpectWorldPlacementIsFresh(const Transform& t) {
  const glm::mat4 fresh = FreshWorldMatrix(t);
  const glm::mat4 cached = t.localToWorldMatrix();
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) EXPECT_NEAR(cached[column][row], fresh[column][row], 1e-5f);
  const glm::vec3 position = t.position();
  EXPECT_NEAR(glm::distance(position, glm::vec3(fresh[3])), 0.0f, 1e-5f);
  const glm::vec3 point = t.TransformPoint({1, 2, 3});
  EXPECT_NEAR(glm::distance(point, glm::vec3(fresh * glm::vec4(1, 2, 3, 1))), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(t.InverseTransformPoint(point), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
  const glm::vec3 forward = t.forward();  // from the cached rotation; no shear in these chains
  const glm::vec3 freshForward = glm::normalize(glm::vec3(fresh[2]));
  EXPECT_NEAR(glm::distance(forward, freshForward), 0.0f, 1e-5f);
}

// Watchers (the physics world) skip a transform whose chain holds no stamp newer than their
// last look, so every change that can move a world placement must leave a newer stamp; and
// the world placement each transform keeps must follow it.
TEST(Transform_Hierarchy, EveryChangeThatCanMoveAWorldPlacementLeavesANewerStamp) {
  struct Change {
    const char* what;
    std::function<void(Transform& top, Transform& middle, Transform& leaf, Transform& other)> apply;
  };
  const std::vector<Change> changes = {
      {"leaf local position",
       [](auto&, auto&, Transform& l, auto&) {
         l.SetLocalPosition({0, 1, 0});
       }},
      {"leaf world position",
       [](auto&, auto&, Transform& l, auto&) {
         l.SetPosition({0, 1, 0});
       }},
      {"leaf euler angles",
       [](auto&, auto&, Transform& l, auto&) {
         l.SetLocalEulerAngles({0, 9, 0});
       }},
      {"middle rotation",
       [](auto&, Transform& m, auto&, auto&) {
         m.SetRotation(glm::quat({0, 1, 0}));
       }},
      {"top scale",
       [](Transform& t, auto&, auto&, auto&) {
         t.SetLocalScale({2, 2, 2});
       }},
      {"top look-at",
       [](Transform& t, auto&, auto&, auto&) {
         t.LookAt({5, 0, 5});
       }},
      {"middle moved to another parent",
       [](auto&, Transform& m, auto&, Transform& o) { m.SetParent(&o, false); }},
      {"middle kept in place under another parent",
       [](auto&, Transform& m, auto&, Transform& o) { m.SetParent(&o, true); }},
      {"leaf made top level",
       [](auto&, auto&, Transform& l, auto&) { l.SetParent(nullptr, false); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Scene scene;
    GameObject* top = scene.CreateObject("Top");
    GameObject* middle = scene.CreateObject("Middle", &top->transform());
    GameObject* leaf = scene.CreateObject("Leaf", &middle->transform());
    GameObject* other = scene.CreateObject("Other");
    other->transform().SetLocalPosition({3, 0, 0});
    top->transform().SetLocalPosition({1, 0, 2});
    middle->transform().SetLocalScale({1, 3, 1});
    leaf->transform().SetLocalPosition({0, 0, 1});
    ExpectWorldPlacementIsFresh(leaf->transform());  // every level's cache is now warm
    const std::uint64_t seen = Transform::CurrentChangeStamp();
    EXPECT_LE(leaf->transform().HierarchyChangeStamp(), seen);
    EXPECT_FALSE(leaf->transform().WorldMayHaveChangedSince(seen));
    change.apply(top->transform(), middle->transform(), leaf->transform(), other->transform());
    EXPECT_GT(leaf->transform().HierarchyChangeStamp(), seen);
    EXPECT_TRUE(leaf->transform().WorldMayHaveChangedSince(seen));
    ExpectWorldPlacementIsFresh(leaf->transform());
    ExpectWorldPlacementIsFresh(middle->transform());
    EXPECT_TRUE(leaf->transform().WorldMayHaveChangedSince(seen))
        << "a placement read again after the change still counts as changed since";
    EXPECT_FALSE(leaf->transform().WorldMayHaveChangedSince(Transform::CurrentChangeStamp()));
  }
}

// Setting what a transform already holds is no change: watchers (physics, navigation) that go
// by the change stamps must not see a move, whichever setter is used.
TEST(Transform_Hierarchy, SettingTheSamePlacementIsNoChange) {
  struct Setter {
    const char* what;
    std::function<void(Transform&)> apply;
  };
  const std::vector<Setter> setters{
      {"local position", [](Transform& t) { t.SetLocalPosition(t.localPosition()); }},
      {"local rotation", [](Transform& t) { t.SetLocalRotation(t.localRotation()); }},
      {"local scale", [](Transform& t) { t.SetLocalScale(t.localScale()); }},
      // The same world value again, as a follower hands in each frame.
      {"world position",
       [](Transform& t) {
         t.SetPosition({0.3f, 1.1f, -2.7f});
       }},
      {"world rotation",
       [](Transform& t) {
         t.SetRotation(glm::angleAxis(1.1f, glm::normalize(glm::vec3(1, 2, 3))));
       }},
  };
  for (const Setter& setter : setters) {
    SCOPED_TRACE(setter.what);
    Scene scene;
    GameObject* top = scene.CreateObject("Top");
    GameObject* leaf = scene.CreateObject("Leaf", &top->transform());
    top->transform().SetRotation(glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
    top->transform().SetPosition({1, 0, 2});
    leaf->transform().SetLocalPosition({0, 0, 1});
    leaf->transform().SetLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
    setter.apply(leaf->transform());
    const std::uint64_t seen = Transform::CurrentChangeStamp();
    setter.apply(leaf->transform());
    EXPECT_LE(leaf->transform().HierarchyChangeStamp(), seen);
    leaf->transform().SetLocalPosition({0, 0, 2});
    EXPECT_GT(leaf->transform().HierarchyChangeStamp(), seen);
  }
}

// Marking stops at a transform that is already out of date; reading a parent in between must
// not leave a child with a stale placement.
TEST(Transform_Hierarchy, ACachedPlacementFollowsChangesMadeBetweenPartialReads) {
  Scene scene;
  GameObject* top = scene.CreateObject("Top");
  GameObject* middle = scene.CreateObject("Middle", &top->transform());
  GameObject* leaf = scene.CreateObject("Leaf", &middle->transform());
  leaf->transform().SetLocalPosition({0, 0, 1});
  ExpectWorldPlacementIsFresh(leaf->transform());
  top->transform().SetLocalPosition({5, 0, 0});
  ExpectWorldPlacementIsFresh(middle->transform());  // the leaf stays unread
  top->transform().SetLocalEulerAngles({0, 90, 0});
  middle->transform().SetLocalPosition({0, 2, 0});
  ExpectWorldPlacementIsFresh(leaf->transform());
  EXPECT_NEAR(glm::distance(leaf->transform().position(), glm::vec3(6, 2, 0)), 0.0f, 1e-5f);

  // A copy made of a cached object, placed under another, reads from its new chain.
  GameObject* copy = scene.Instantiate(*leaf, &top->transform());
  ExpectWorldPlacementIsFresh(copy->transform());
  EXPECT_NEAR(glm::distance(copy->transform().position(), glm::vec3(6, 0, 0)), 0.0f, 1e-5f);
}

// The world matrix is the product of the chain's translate * rotate * scale matrices to the bit,
// negative and zero scales included: the physics sync takes any difference for a move.
TEST(Transform_Hierarchy, TheWorldMatrixIsTheGeneralProductOfTheChainToTheBit) {
  Scene scene;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> offset(-20.0f, 20.0f);
  std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
  std::uniform_real_distribution<float> size(-3.0f, 3.0f);
  GameObject* root = scene.CreateObject("Root");
  GameObject* middle = scene.CreateObject("Middle", &root->transform());
  GameObject* leaf = scene.CreateObject("Leaf", &middle->transform());
  int mismatched = 0;
  for (int round = 0; round < 500; ++round) {
    glm::mat4 expected(1.0f);
    for (GameObject* o : {root, middle, leaf}) {
      Transform& t = o->transform();
      t.SetLocalPosition({offset(random), offset(random), offset(random)});
      t.SetLocalRotation(glm::quat(glm::vec3(angle(random), angle(random), angle(random))));
      glm::vec3 scale(size(random), size(random), size(random));
      if (round % 7 == 0) scale.y = 0.0f;
      t.SetLocalScale(scale);
      expected =
          expected * (glm::translate(glm::mat4(1.0f), t.localPosition()) *
                      glm::toMat4(t.localRotation()) * glm::scale(glm::mat4(1.0f), t.localScale()));
    }
    if (leaf->transform().localToWorldMatrix() != expected) ++mismatched;
  }
  EXPECT_EQ(mismatched, 0) << "of 500 chains";
}

// Under a parent squashed flat on one axis there is no inverse: placing a child in world space
// keeps the other axes and sets the flat one to 0, never to a NaN.
TEST(Transform_Hierarchy, WorldPlacementUnderAParentScaledToNothingOnAnAxis) {
  Scene scene;
  GameObject* parent = scene.CreateObject("Parent");
  GameObject* child = scene.CreateObject("Child", &parent->transform());
  parent->transform().SetLocalPosition({1, 0, 0});
  child->transform().SetPosition({3, 4, 5});  // the inverse is made here
  EXPECT_NEAR(glm::distance(child->transform().localPosition(), glm::vec3(2, 4, 5)), 0.0f, 1e-5f);
  parent->transform().SetLocalScale({0, 2, 1});
  child->transform().SetPosition({3, 4, 5});
  EXPECT_EQ(child->transform().localPosition(), glm::vec3(0, 2, 5));
  EXPECT_NEAR(glm::distance(child->transform().position(), glm::vec3(1, 4, 5)), 0.0f, 1e-5f);
}

TEST(Transform_Hierarchy, ReparentingUnderAnInactiveParentDisablesAndBack) {
  Journal journal;  // outlives the scene, whose teardown still writes to it
  Scene scene;
  GameObject* hiddenParent = scene.CreateObject("Hidden", nullptr, false);
  GameObject* item = scene.CreateObject("Item");
  AddProbe(*item, journal, "p");
  item->transform().SetParent(&hiddenParent->transform());
  item->transform().SetParent(nullptr);
  EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable"}));
}

TEST(Scene_Loads, ObjectsMarkedToSurviveOutliveAnUnload) {
  Scene scene;
  Ref<GameObject> keep(scene.CreateObject("Keep"));
  Ref<GameObject> child(scene.CreateObject("Child", &keep->transform()));
  Ref<GameObject> drop(scene.CreateObject("Drop"));
  scene.DontDestroyOnLoad(child.Get());  // marks the whole top-level object
  scene.UnloadSceneObjects();
  EXPECT_TRUE(keep);
  EXPECT_TRUE(child);
  EXPECT_FALSE(drop);
}

struct Holder : Component {
  Ref<GameObject> target;
  Ref<Holder> peer;
  int amount = 0;
  template <typename V>
  void Describe(V& v) {
    v("target", target);
    v("peer", peer);
    v("amount", amount);
  }
};

TEST(Scene_Instantiate, CopiesFieldsAndPointsInnerReferencesAtTheCopies) {
  ComponentRegistry::Register<Holder>("TestHolder");
  Scene scene;
  GameObject* outside = scene.CreateObject("Outside");
  GameObject* templ = scene.CreateObject("Customer", nullptr, false);
  GameObject* hand = scene.CreateObject("Hand", &templ->transform());
  auto* rootHolder = templ->AddComponent<Holder>();
  auto* handHolder = hand->AddComponent<Holder>();
  rootHolder->target = hand;  // inside the template
  rootHolder->peer = handHolder;
  rootHolder->amount = 7;
  handHolder->target = outside;  // outside: kept as is

  GameObject* copy = scene.Instantiate(*templ, {1, 0, 2}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf()) << "the template's own flag is kept";
  auto* copyHolder = copy->GetComponent<Holder>();
  Transform* copyHandTransform = copy->transform().GetChild(0);
  ASSERT_NE(copyHandTransform, nullptr);
  GameObject* copyHand = &copyHandTransform->gameObject();
  EXPECT_EQ(copyHolder->amount, 7);
  EXPECT_EQ(copyHolder->target.Get(), copyHand);
  EXPECT_EQ(copyHolder->peer.Get(), copyHand->GetComponent<Holder>());
  EXPECT_EQ(copyHand->GetComponent<Holder>()->target.Get(), outside);
  EXPECT_EQ(copy->transform().position(), glm::vec3(1, 0, 2));
}

}  // namespace
}  // namespace sweetshop
