// Scene and prefab files: what a file builds, what a broken file reports and leaves behind,
// the Awake order of a load, and switching scenes.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sweetshop {

// With a gap before the last enumerator, as the game's shelf kinds have (None is 999).
enum class Flavour : int { Plain = 0, Berry = 1, Rare = 999 };
// A specialization has to be declared in a namespace that encloses the primary template, so it
// stands in sweetshop and not in the unnamed namespace below.
template <>
struct EnumTraits<Flavour> {
  // Pairs each value with the name that files use. Numbers in a file are checked against this list
  // too, so an enumerator left out here could not be loaded by name or by number.
  static constexpr std::array<std::pair<Flavour, std::string_view>, 3> kEntries{
      {{Flavour::Plain, "Plain"}, {Flavour::Berry, "Berry"}, {Flavour::Rare, "Rare"}}};
};

namespace {
namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

// Components made by the registry cannot be handed a journal; they write to this one.
Journal* gJournal = nullptr;
// Does nothing while no journal is set. Hooks that run outside the span between SetUp and
// TearDown, such as during the destruction of the scene, are therefore dropped.
void Note(std::string entry) {
  if (gJournal) gJournal->push_back(std::move(entry));
}

// Having its own Describe lets this plain struct be the element type of a list field. The default
// amount is what a record without that key keeps.
struct Recipe {
  std::string item;
  int amount = 0;
  template <typename V>
  void Describe(V& v) {
    v("item", item);
    v("amount", amount);
  }
};

// Holds a field of each kind that the tests read from files: numbers, text, a flag, a vector,
// enumerators, lists, records and references. A field can be set from a file because Describe
// passes it to the visitor under its key.
class FileShelf : public Component {
 public:
  int maxNum = 0;
  float speed = 1.0f;
  std::string label;
  bool open = false;
  glm::vec3 offset{0.0f};
  std::vector<int> slots;
  Flavour flavour = Flavour::Plain;
  std::vector<Flavour> flavours;
  std::vector<Recipe> recipes;
  Ref<GameObject> target;
  Ref<FileShelf> peer;
  Ref<GameObject> crate;

  // Left out of Describe, so a file cannot set it. The value -1 means that Awake found no peer,
  // which keeps that apart from a peer whose maxNum was still at its default of 0.
  int peerMaxNumAtAwake = -1;

  template <typename V>
  void Describe(V& v) {
    v("maxNum", maxNum);
    v("speed", speed);
    v("label", label);
    v("open", open);
    v("offset", offset);
    v("slots", slots);
    v("flavour", flavour);
    v("flavours", flavours);
    v("recipes", recipes);
    v("target", target);
    v("peer", peer);
    v("crate", crate);
  }
  void Awake() override {
    Note("awake " + gameObject().Path());
    // Reads a field of another component during Awake, which gives the right number only if that
    // component's fields were filled before.
    if (peer) peerMaxNumAtAwake = peer->maxNum;
  }
  void OnEnable() override { Note("enable " + gameObject().Path()); }
};

// A class with a field called "type", as a display cabinet has (its kind of good).
class FileBin : public Component {
 public:
  Flavour type = Flavour::Plain;
  int maxNum = 0;
  template <typename V>
  void Describe(V& v) {
    v("type", type);
    v("maxNum", maxNum);
  }
};

// The template argument serves both as the execution order and as the prefix of the journal entry,
// so the journal shows directly in which order the hooks ran.
template <int Order>
class FileOrdered : public Component {
 public:
  static constexpr int kExecutionOrder = Order;
  void Awake() override { Note(std::to_string(Order) + " " + gameObject().Path()); }
};

// Not registered under a name, since the tests add it in code. It stands for a component with a
// running routine that must survive a change of scene.
class Ticker : public Component {
 public:
  int ticks = 0;
  Routine Loop() {
    while (true) {
      ++ticks;
      co_await Seconds(0.1f);
    }
  }
};

// Each copy adds two objects, the Crate and its Lid, and one FileShelf. The object counts in the
// tests below depend on this.
constexpr const char* kCratePrefab = R"({"objects": [
  {"name": "Crate", "tag": "Goods",
   "components": [{"type": "FileShelf", "maxNum": 3, "label": "crate"}],
   "children": [{"name": "Lid"}]}
]})";

class SceneFile_OnDisk : public ::testing::Test {
 protected:
  // GoogleTest runs this once per suite, and SceneFile_Errors inherits it. When both suites run in
  // one process, each class is registered again under the same name, which the registry has to
  // accept.
  static void SetUpTestSuite() {
    ComponentRegistry::Register<FileShelf>("FileShelf");
    ComponentRegistry::Register<FileOrdered<-10>>("FileEarly");
    ComponentRegistry::Register<FileOrdered<0>>("FileMiddle");
    ComponentRegistry::Register<FileOrdered<5>>("FileLate");
    ComponentRegistry::Register<FileBin>("FileBin");
  }
  void SetUp() override {
    temp_.emplace("sweetshop-scenefile");
    root_ = temp_->path();
    // The folders must exist before Write is called, because an ofstream creates a file but not
    // its directory.
    fs::create_directories(root_ / "prefabs");
    fs::create_directories(root_ / "scenes");
    Resources::SetAssetsRoot(root_);
    Write("prefabs/Crate.json", kCratePrefab);
    gJournal = &journal_;
  }
  void TearDown() override {
    // Cut off before the fixture's members are destroyed, so that the end of scene_ adds nothing
    // to the journal. The assets root is cleared before temp_ is reset, so Resources does not keep
    // a path to a folder that this test has given up.
    gJournal = nullptr;
    Resources::SetAssetsRoot({});
    temp_.reset();
  }
  void Write(const std::string& relative, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next load reads it.
    std::ofstream(root_ / relative) << text;
  }
  // Loads from memory. The name "shop.json" belongs to no file on disk; it is the name that error
  // messages are expected to start with.
  SceneLoadResult Load(const std::string& text) {
    return SceneFile::LoadText(scene_, text, "shop.json");
  }

  std::optional<test::TempDir> temp_;
  fs::path root_;
  Journal journal_;
  // Declared after journal_, so it is destroyed first.
  Scene scene_;
};

TEST_F(SceneFile_OnDisk, BuildsObjectsWithTheirPlacementTagsFieldsAndReferences) {
  SceneLoadResult result = Load(R"({"objects": [
    {"name": "Shop", "tag": "Level", "position": [1, 0, 2], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "FileShelf", "maxNum": 4, "speed": 1.5, "label": "面包柜", "open": true,
                     "offset": [0, 0.45, 0], "slots": [1, 2, 3], "flavour": "Berry",
                     "recipes": [{"item": "Bread", "amount": 2}, {"item": "Cake"}],
                     "target": "Shop/Counter/Queue", "peer": {"path": "Shop/Counter"},
                     "crate": {"prefab": "Crate"}}],
     "children": [
       {"name": "Counter", "components": [{"type": "FileShelf", "maxNum": 9, "flavour": 1}],
        "children": [{"name": "Queue", "tag": "Queue"}]},
       {"name": "Level2", "active": false, "components": [{"type": "FileShelf"}],
        "children": [{"name": "Machine", "components": [{"type": "FileShelf", "enabled": false}]}]},
       {"prefab": "Crate", "name": "Crate1",
        "components": [{"type": "FileShelf", "maxNum": 7}, {"type": "FileShelf", "maxNum": 8}]},
       {"prefab": "Crate", "position": [0, 0, 5]}
     ]},
    {"name": "Camera", "tag": "MainCamera", "rotation": [0, 0, 0, 1]}
  ]})");
  // Fatal, because the lines below index into roots and follow pointers that exist only after a
  // successful load.
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.roots.size(), 2u);
  // Shop, Counter, Queue, Level2, Machine and Camera are six, and the two crates with their lids
  // are four more. The prefab's template is not counted.
  EXPECT_EQ(scene_.liveObjectCount(), 10u);

  GameObject* shop = result.roots[0];
  EXPECT_EQ(shop->tag(), "Level");
  EXPECT_EQ(shop->transform().localPosition(), glm::vec3(1, 0, 2));
  // A rotation of three numbers is read as Euler angles in degrees, and one of four, as on the
  // Camera, as a quaternion. The angle goes through a conversion, so it is compared with a
  // tolerance.
  EXPECT_NEAR(shop->transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(shop->transform().localScale(), glm::vec3(2, 2, 2));
  auto* shelf = shop->GetComponent<FileShelf>();
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(shelf->maxNum, 4);
  EXPECT_FLOAT_EQ(shelf->speed, 1.5f);
  EXPECT_EQ(shelf->label, "面包柜");
  EXPECT_TRUE(shelf->open);
  EXPECT_EQ(shelf->offset, glm::vec3(0, 0.45f, 0));
  EXPECT_EQ(shelf->slots, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(shelf->flavour, Flavour::Berry);
  ASSERT_EQ(shelf->recipes.size(), 2u);
  EXPECT_EQ(shelf->recipes[0].amount, 2);
  EXPECT_EQ(shelf->recipes[1].amount, 0) << "absent fields keep their defaults";

  GameObject* queue = scene_.Find("Shop/Counter/Queue");
  ASSERT_NE(queue, nullptr);
  // The path is written as a plain string here and as an object with a "path" key for the peer;
  // both forms are accepted. The queue comes later in the file than the shelf that refers to it,
  // so paths must be resolved once the objects are built.
  EXPECT_EQ(shelf->target.Get(), queue);
  // For a reference to a component, the path names the object and the type of the field picks the
  // component on it.
  EXPECT_EQ(shelf->peer.Get(), scene_.Find("Shop/Counter")->GetComponent<FileShelf>());
  EXPECT_EQ(shelf->peer->flavour, Flavour::Berry) << "enumerators by number too";
  EXPECT_EQ(shelf->peerMaxNumAtAwake, 9) << "every field of the file is read before any Awake";
  ASSERT_TRUE(shelf->crate);
  // A prefab reference yields the template itself and not a copy, so nothing is added to the scene
  // for it.
  EXPECT_TRUE(shelf->crate->isTemplate());
  EXPECT_EQ(shelf->crate->name(), "Crate");
  EXPECT_EQ(scene_.FindWithTag("Queue"), queue);
  EXPECT_EQ(scene_.FindWithTag("MainCamera"), result.roots[1]);

  // Inactive objects are built but not created until they are activated.
  Transform* level2Transform = shop->transform().GetChild(1);  // Find skips inactive objects
  ASSERT_NE(level2Transform, nullptr);
  GameObject* level2 = &level2Transform->gameObject();
  ASSERT_EQ(level2->name(), "Level2");
  EXPECT_FALSE(level2->activeSelf());
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "awake Shop/Level2"), 0);
  // Drops the entries of the load, so that the comparison below sees just what the activation
  // causes.
  journal_.clear();
  level2->SetActive(true);
  EXPECT_EQ(journal_,
            (Journal{"awake Shop/Level2", "enable Shop/Level2", "awake Shop/Level2/Machine"}))
      << "a component with \"enabled\": false is created but not enabled";

  // Prefab copies: the file's first entry of a class overrides the copied component; a
  // second entry of that class adds one.
  GameObject* crate1 = scene_.Find("Shop/Crate1");
  ASSERT_NE(crate1, nullptr);
  std::vector<FileShelf*> crateShelves = crate1->GetComponents<FileShelf>();
  ASSERT_EQ(crateShelves.size(), 2u);
  // The copied component had 3 and takes 7 from the file, while the label, which the entry does
  // not mention, stays as the prefab set it. The added component starts from the class defaults
  // and so has no label.
  EXPECT_EQ(crateShelves[0]->maxNum, 7);
  EXPECT_EQ(crateShelves[0]->label, "crate");
  EXPECT_EQ(crateShelves[1]->maxNum, 8);
  EXPECT_EQ(crateShelves[1]->label, "");
  EXPECT_EQ(crate1->tag(), "Goods");
  EXPECT_NE(scene_.Find("Shop/Crate1/Lid"), nullptr);
  // An entry without a name of its own takes the name of the prefab's root object.
  GameObject* crate = scene_.Find("Shop/Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetComponent<FileShelf>()->maxNum, 3);
  EXPECT_EQ(crate->transform().localPosition(), glm::vec3(0, 0, 5));

  // The prefab's template is loaded once and is never found by queries.
  EXPECT_EQ(scene_.FindObjectsOfType<FileShelf>(true).size(), 7u);
  // Copies take their tag from the prefab, so Crate1 and Crate count while the template with the
  // same tag does not. The seven shelves above are one each on Shop, Counter, Level2, Machine and
  // Crate, and two on Crate1.
  EXPECT_EQ(scene_.FindGameObjectsWithTag("Goods").size(), 2u);
}

TEST_F(SceneFile_OnDisk, AwakeRunsByExecutionOrderAcrossTheWholeFile) {
  SceneLoadResult result = Load(R"({"objects": [
    {"name": "A", "components": [{"type": "FileLate"}, {"type": "FileMiddle"}]},
    {"name": "B", "children": [{"name": "C", "components": [{"type": "FileEarly"}, {"type": "FileLate"}]}]},
    {"name": "D", "components": [{"type": "FileMiddle"}, {"type": "FileEarly"}]}
  ]})");
  ASSERT_TRUE(result.ok) << result.error;
  // The order value comes first, and equal values follow the file. A lists FileLate before
  // FileMiddle and still notes "0 A" well before "5 A", and B/C comes before D at -10 although it
  // sits one level deeper.
  EXPECT_EQ(journal_, (Journal{"-10 B/C", "-10 D", "0 A", "0 D", "5 A", "5 B/C"}));
}

TEST_F(SceneFile_OnDisk, APrefabMayHoldCopiesOfAnotherPrefab) {
  Write("prefabs/Shelf.json", R"({"objects": [
    {"name": "Shelf", "components": [{"type": "FileShelf", "maxNum": 2}],
     "children": [{"prefab": "Crate", "position": [0, 1, 0]}]}
  ]})");
  SceneLoadResult result = Load(R"({"objects": [{"prefab": "Shelf", "name": "Shelf1"}]})");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(scene_.liveObjectCount(), 3u) << "Shelf1, its crate and the crate's lid";
  // The templates of Shelf and Crate were loaded on the way, but they must not show up among the
  // roots of the scene.
  ASSERT_EQ(scene_.rootObjects().size(), 1u);
  GameObject* crate = scene_.Find("Shelf1/Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform().localPosition(), glm::vec3(0, 1, 0));
  EXPECT_NE(scene_.Find("Shelf1/Crate/Lid"), nullptr);
  EXPECT_EQ(scene_.FindObjectsOfType<FileShelf>(true).size(), 2u);
  // The crate reaches the scene through the template of Shelf, so this checks that its hook ran
  // once for the finished copy and not again for a step in between.
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "awake Shelf1/Crate"), 1);
}

// A valid file with pieces spliced in: `shelf` into the Shop's FileShelf entry, `shopKeys`
// into the Shop object and `children` after the Shop's Counter.
std::string ShopFile(const std::string& shelf, const std::string& children = "",
                     const std::string& shopKeys = "") {
  // The pieces are pasted in as they are, directly after an earlier entry, so each one that is not
  // empty must begin with a comma. For example, the shelf piece , "maxNum": 3 lands right behind
  // the "type" entry of the component.
  return R"({"objects": [{"name": "Shop")" + shopKeys + R"(, "components": [{"type": "FileShelf")" +
         shelf +
         R"(}], "children": [{"name": "Counter", "components": [{"type": "FileShelf", "maxNum": 9}],
                             "children": [{"name": "Queue"}]})" +
         children + "]}]}";
}

// `levels` objects, each the only child of the one before; `innermost` (entries of a JSON
// list) goes into the children of the deepest.
std::string Chain(int levels, const std::string& innermost = "") {
  // The innermost entries end up one level below the last L. Chain(99) around one object is
  // therefore a hierarchy of 100 objects, and each level costs two levels of JSON nesting, one for
  // the object and one for its children array.
  std::string open;
  std::string close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"name": "L", "children": [)";
    close += "]}";
  }
  return open + innermost + close;
}

// A JSON value of `levels` nested arrays (or objects).
std::string Nested(int levels, bool objects = false) {
  // Two levels give [[]] as arrays. As objects they give {"a": {"a": 0}}, where the 0 is needed
  // because a key must have a value, while the innermost array may stay empty.
  std::string text;
  for (int i = 0; i < levels; ++i) text += objects ? R"({"a": )" : "[";
  text += objects ? "0" : "";
  for (int i = 0; i < levels; ++i) text += objects ? "}" : "]";
  return text;
}

// Deep enough to overflow the stack of a recursive walk over the document or the objects.
constexpr int kThousandsDeep = 200000;

struct ErrorCase {
  const char* name;
  std::string text;  // empty: load a file that does not exist
  // Each of these parts must occur somewhere in the error, so a case can check the path, the
  // component and the field without fixing the whole sentence.
  std::vector<std::string> says;
  bool logged = false;       // a prefab problem is also logged where it is found
  const char* logSays = "";  // in that log
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class SceneFile_Errors : public SceneFile_OnDisk,
                         public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SceneFile_Errors, NameTheFileAndObjectAndLeaveNothingBehind) {
  const ErrorCase& c = GetParam();
  // These prefabs are written for every case, since each test gets a fresh folder; a case that
  // does not name them is not affected. Chain(300) goes past the limit of 256 levels, and 1e400 is
  // valid JSON syntax but larger than a double can hold.
  Write("prefabs/Broken.json", R"({"objects": [{"name": "Broken", "children": [
    {"name": "Inner", "components": [{"type": "NoSuchThing"}]}]}]})");
  Write("prefabs/Deep.json", R"({"objects": [)" + Chain(300) + "]}");
  Write("prefabs/Huge.json", R"({"objects": [{"name": "Huge", "position": [0, 1e400, 0]}]})");
  // An object from before the load, to show that a failure removes what the load had built and
  // leaves the rest of the scene alone.
  GameObject* existing = scene_.CreateObject("Existing");
  existing->AddComponent<FileShelf>();
  // Lets the hooks of the existing object run now. Their entries are then cleared, so whatever
  // appears later in the journal would come from the failed file.
  scene_.Tick(1.0f / 60.0f);
  journal_.clear();
  const std::size_t objectsBefore = scene_.liveObjectCount();

  CaptureSink log;
  SceneLoadResult result =
      c.text.empty() ? SceneFile::Load(scene_, root_ / "scenes/none.json") : Load(c.text);
  ASSERT_FALSE(result.ok);
  EXPECT_TRUE(result.roots.empty());
  EXPECT_NE(result.error.find(c.text.empty() ? "none.json" : "shop.json"), std::string::npos)
      << result.error;
  for (const std::string& part : c.says)
    EXPECT_NE(result.error.find(part), std::string::npos)
        << "'" << part << "' not in: " << result.error;

  EXPECT_EQ(scene_.liveObjectCount(), objectsBefore);
  ASSERT_EQ(scene_.rootObjects().size(), 1u);
  EXPECT_EQ(scene_.rootObjects()[0], existing);
  EXPECT_EQ(scene_.FindObjectsOfType<FileShelf>(true).size(), 1u);
  EXPECT_TRUE(journal_.empty()) << "no hook ran for a file that failed";
  // A prefab problem is logged at the place where it is found, while the error of the outer file
  // comes back only in the result. Without a prefab problem the log must therefore stay empty, or
  // callers would report the same error twice.
  if (c.logged) {
    EXPECT_GE(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logSays)) << c.logSays;
  } else {
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "the caller reports the load's error";
  }
  scene_.Tick(1.0f / 60.0f);  // nothing half-built wakes up later either
  EXPECT_TRUE(journal_.empty());
}

// The numbers are chosen by limit: 3000000000 is above the largest 32-bit int, 2147483647; 1e300
// fits a double but not a float; 1e400 fits neither and is refused for the whole file. The
// flavours 2 and 998 lie in the gap between 1 and 999. Chain opens two brackets per level, so half
// of kThousandsDeep gives the full nesting. A case whose prefab cannot be loaded must set logged
// to true, or the check for an empty log fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFile_Errors,
    ::testing::Values(
        ErrorCase{"UnknownComponent",
                  ShopFile("", R"(, {"name": "Oven", "components": [{"type": "Nope"}]})"),
                  {"object 'Shop/Oven'", "unknown component 'Nope'"}},
        ErrorCase{"UnknownField",
                  ShopFile(R"(, "maxnum": 3)"),
                  {"object 'Shop'", "component 'FileShelf'", "unknown field 'maxnum'"}},
        ErrorCase{"WrongType",
                  ShopFile("", R"(, {"name": "Level2", "active": false, "children": [
                      {"name": "Machine", "components": [{"type": "FileShelf", "maxNum": "ten"}]}]})"),
                  {"object 'Shop/Level2/Machine'",
                   "field 'maxNum': expected an integer, found a string"}},
        ErrorCase{"WrongTypeInAListOfRecords",
                  ShopFile(R"(, "recipes": [{"item": "Bread"}, {"item": "Cake", "amount": "2"}])"),
                  {"field 'recipes': [1]: field 'amount': expected an integer"}},
        ErrorCase{"UnknownFieldInARecord",
                  ShopFile(R"(, "recipes": [{"item": "Bread", "price": 2}])"),
                  {"field 'recipes': [0]: unknown field 'price'"}},
        ErrorCase{"IntegerOutOfRange",
                  ShopFile(R"(, "maxNum": 3000000000)"),
                  {"field 'maxNum'", "out of range"}},
        ErrorCase{
            "NumberOutOfRange", ShopFile(R"(, "speed": 1e300)"), {"field 'speed'", "out of range"}},
        ErrorCase{"WrongVectorSize",
                  ShopFile(R"(, "offset": [0, 1])"),
                  {"field 'offset': expected an array of 3 numbers"}},
        ErrorCase{"UnknownEnumerator",
                  ShopFile(R"(, "flavour": "Mint")"),
                  {"field 'flavour': unknown enumerator 'Mint'"}},
        ErrorCase{
            "EnumeratorNumberPastTheLast",
            ShopFile(R"(, "flavour": 2)"),
            {"object 'Shop'", "component 'FileShelf'", "field 'flavour': unknown enumerator 2"}},
        ErrorCase{
            "EnumeratorNumberInAGap",
            ShopFile("",
                     R"(, {"name": "Bin", "components": [{"component": "FileBin", "type": 998}]})"),
            {"object 'Shop/Bin'", "component 'FileBin'", "field 'type': unknown enumerator 998"}},
        ErrorCase{"EnumeratorNumberInAList",
                  ShopFile(R"(, "flavours": [1, -1])"),
                  {"object 'Shop'", "field 'flavours': [1]: unknown enumerator -1"}},
        ErrorCase{"ChildrenNestedThousandsDeep",
                  R"({"objects": [)" + Chain(kThousandsDeep / 2) + "]}",
                  {"shop.json: ", "nested deeper than 256 levels"}},
        ErrorCase{"FieldArraysNestedThousandsDeep",
                  ShopFile(R"(, "slots": )" + Nested(kThousandsDeep)),
                  {"shop.json: ", "nested deeper than 256 levels"}},
        ErrorCase{"ObjectKeyNestedThousandsDeep",
                  ShopFile("", "", R"(, "tag": )" + Nested(kThousandsDeep, true)),
                  {"shop.json: ", "nested deeper than 256 levels"}},
        ErrorCase{"PrefabNestedTooDeep",
                  ShopFile("", R"(, {"prefab": "Deep"})"),
                  {"object 'Shop/Deep'", "prefab 'Deep' cannot be loaded"},
                  true},
        ErrorCase{
            "UnresolvedPath",
            ShopFile(R"(, "target": "Shop/Nowhere")"),
            {"object 'Shop'", "field 'target': no object at path 'Shop/Nowhere' in this file"}},
        ErrorCase{"ReferenceWithoutTheWantedComponent",
                  ShopFile(R"(, "peer": "Shop/Counter/Queue")"),
                  {"field 'peer'", "no component of the wanted type"}},
        ErrorCase{"MalformedReference",
                  ShopFile(R"(, "target": 12)"),
                  {"field 'target': expected a reference"}},
        ErrorCase{"MissingPrefabObject",
                  ShopFile("", R"(, {"prefab": "Ghost"})"),
                  {"object 'Shop/Ghost'", "prefab 'Ghost' cannot be loaded"},
                  true},
        ErrorCase{"MissingPrefabReference",
                  ShopFile(R"(, "crate": {"prefab": "Ghost"})"),
                  {"object 'Shop'", "field 'crate': prefab 'Ghost' cannot be loaded"},
                  true},
        ErrorCase{"BrokenPrefab",
                  ShopFile("", R"(, {"prefab": "Broken", "name": "B1"})"),
                  {"object 'Shop/B1'", "prefab 'Broken' cannot be loaded"},
                  true},
        ErrorCase{
            "ErrorAfterAPrefabCopy",
            ShopFile("",
                     R"(, {"prefab": "Crate"}, {"name": "Bad", "components": [{"type": "Nope"}]})"),
            {"object 'Shop/Bad'"}},
        ErrorCase{"ErrorInALaterRoot",
                  R"({"objects": [{"name": "First", "children": [{"name": "Kid"}]},
                                  {"name": "Second", "components": [{"type": "FileShelf", "open": 1}]}]})",
                  {"object 'Second'", "field 'open': expected true or false"}},
        ErrorCase{"UnknownObjectKey",
                  ShopFile("", "", R"(, "colour": "red")"),
                  {"object 'Shop'", "unknown key 'colour'"}},
        ErrorCase{"WrongTypeForTag",
                  ShopFile("", "", R"(, "tag": 5)"),
                  {"object 'Shop'", "'tag'", "expected a string, found an integer"}},
        ErrorCase{"BadRotation",
                  ShopFile("", "", R"(, "rotation": [0, 90])"),
                  {"object 'Shop'", "'rotation'"}},
        ErrorCase{"ZeroQuaternion",
                  ShopFile("", "", R"(, "rotation": [0, 0, 0, 0])"),
                  {"object 'Shop'", "'rotation'", "cannot be [0, 0, 0, 0]"}},
        ErrorCase{"ObjectWithoutName",
                  ShopFile("", R"(, {"tag": "Player"})"),
                  {"object 'Shop'", "needs a 'name'"}},
        ErrorCase{"EnabledNotABoolean",
                  ShopFile(R"(, "enabled": "yes")"),
                  {"object 'Shop'", "'enabled' must be true or false"}},
        ErrorCase{"BadJson", R"({"objects": [{"name": "Shop",)", {"not valid JSON", "line 1"}},
        ErrorCase{"NumberBeyondTheRangeOfADouble",
                  ShopFile(R"(, "speed": 1e400)"),
                  {"shop.json: a number beyond the range of a double: '1e400'"}},
        ErrorCase{"PrefabWithANumberBeyondTheRangeOfADouble",
                  ShopFile("", R"(, {"prefab": "Huge"})"),
                  {"object 'Shop/Huge'", "prefab 'Huge' cannot be loaded"},
                  true,
                  "prefabs/Huge.json: a number beyond the range of a double: '1e400'"},
        ErrorCase{
            "ObjectsNotAList", R"({"objects": {"name": "Shop"}})", {"'objects' must be an array"}},
        ErrorCase{"UnknownTopLevelKey",
                  R"({"objects": [], "lights": []})",
                  {"unknown top-level key 'lights'"}},
        ErrorCase{"MissingFile", "", {"cannot read", "does not exist"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SceneFile_OnDisk, SwitchToReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
  Write("scenes/first.json",
        R"({"objects": [{"name": "First", "components": [{"type": "FileShelf"}]}]})");
  Write("scenes/second.json",
        R"({"objects": [{"name": "Second", "components": [{"type": "FileShelf"}]}]})");
  ASSERT_TRUE(SceneFile::Load(scene_, root_ / "scenes/first.json").ok);
  GameObject* keep = scene_.CreateObject("Keep");
  auto* ticker = keep->AddComponent<Ticker>();
  ticker->StartRoutine(ticker->Loop());
  scene_.DontDestroyOnLoad(keep);
  // A Ref turns false once its object is gone. A raw pointer would dangle after the switch and
  // could not be tested.
  Ref<GameObject> first(scene_.Find("First"));
  Ref<Ticker> survivor(ticker);
  test::TickSeconds(scene_, 0.5f);
  const int ticksBefore = ticker->ticks;
  // The journal has to be empty here, because the comparison after the switch expects nothing but
  // the hooks of the new scene.
  journal_.clear();

  bool then = false;
  // Only requests the switch. The callback holds a reference to the local variable, which is fine
  // as it runs within the Tick below.
  SceneFile::SwitchTo(scene_, "second", [&] { then = true; });
  EXPECT_TRUE(first) << "nothing changes before the end of the frame";
  scene_.Tick(1.0f / 60.0f);
  EXPECT_TRUE(then);
  EXPECT_FALSE(first);
  ASSERT_NE(scene_.Find("Second"), nullptr);
  EXPECT_EQ(journal_, (Journal{"awake Second", "enable Second"}));
  ASSERT_TRUE(survivor);
  test::TickSeconds(scene_, 1.0f);
  // With a period of 0.1 s, one second holds ten more steps. Fewer would mean that the switch had
  // ended the routine or held it up.
  EXPECT_GE(survivor->ticks, ticksBefore + 10) << "a survivor's routines go on";
  // The survivor and the one root of the new file.
  EXPECT_EQ(scene_.rootObjects().size(), 2u);
}

TEST_F(SceneFile_OnDisk, AFailedSwitchIsLoggedAndLeavesOnlyTheSurvivors) {
  Write("scenes/broken.json",
        R"({"objects": [{"name": "Half", "components": [{"type": "Nope"}]}]})");
  scene_.CreateObject("Old");
  GameObject* keep = scene_.CreateObject("Keep");
  scene_.DontDestroyOnLoad(keep);
  CaptureSink log;
  SceneFile::SwitchTo(scene_, "broken");
  scene_.Tick(1.0f / 60.0f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "scene: "));
  EXPECT_TRUE(
      log.Contains(LogLevel::Error, "broken.json: object 'Half': unknown component 'Nope'"));
  // The old scene is gone although the new one could not be built, so a failed switch does not
  // bring it back. Nothing of the half-read file remains either.
  ASSERT_EQ(scene_.rootObjects().size(), 1u);
  EXPECT_EQ(scene_.rootObjects()[0], keep);
}

TEST_F(SceneFile_OnDisk, SwitchToAsyncReportsProgressUntilDone) {
  Write("scenes/second.json", R"({"objects": [{"name": "Second"}]})");
  scene_.CreateObject("Old");
  // The caller keeps this state object and polls it; its fields change while the scene ticks.
  auto load = SceneFile::SwitchToAsync(scene_, "second");
  EXPECT_FALSE(load->done);
  EXPECT_EQ(load->progress, 0.0f);
  int frames = 0;
  float lastProgress = 0.0f;
  // The frame limit ends the loop if the switch does not finish, and the checks after it then
  // report the failure.
  while (!load->done && frames < 10) {
    scene_.Tick(1.0f / 60.0f);
    ++frames;
    EXPECT_GE(load->progress, lastProgress);
    lastProgress = load->progress;
  }
  EXPECT_TRUE(load->done);
  EXPECT_TRUE(load->ok);
  EXPECT_EQ(load->progress, 1.0f);
  EXPECT_LE(frames, 2);
  EXPECT_EQ(scene_.Find("Old"), nullptr);
  EXPECT_NE(scene_.Find("Second"), nullptr);

  CaptureSink log;
  auto missing = SceneFile::SwitchToAsync(scene_, "nowhere");
  test::TickFrames(scene_, 3);
  // A failed switch also counts as done, so done alone does not tell success; ok has to be read as
  // well.
  EXPECT_TRUE(missing->done);
  EXPECT_FALSE(missing->ok);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "nowhere.json"));
}

TEST_F(SceneFile_OnDisk, AClassWithAFieldNamedTypeIsNamedByComponent) {
  SceneLoadResult result = Load(R"({"objects": [
    {"name": "Named", "components": [{"component": "FileBin", "type": "Berry", "maxNum": 4}]},
    {"name": "Plain", "components": [{"type": "FileBin", "maxNum": 2}]}]})");
  ASSERT_TRUE(result.ok) << result.error;
  // The "component" key names the class, which frees "type" to be read as an ordinary field.
  const FileBin* named = scene_.Find("Named")->GetComponent<FileBin>();
  EXPECT_EQ(named->type, Flavour::Berry);
  EXPECT_EQ(named->maxNum, 4);
  // Named by "type", the class keeps the field's default instead of reading its own name.
  EXPECT_EQ(scene_.Find("Plain")->GetComponent<FileBin>()->type, Flavour::Plain);

  // Once "component" is present, "type" is taken as a field of the class. FileShelf has no such
  // field, so the load fails instead of ignoring the key.
  SceneLoadResult wrong = Load(R"({"objects": [
    {"name": "Shelf", "components": [{"component": "FileShelf", "type": "Berry"}]}]})");
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.error.find("unknown field 'type'"), std::string::npos) << wrong.error;
}

// A bare number must be one of the listed enumerators; names keep working.
TEST_F(SceneFile_OnDisk, EnumeratorNumbersAreCheckedAgainstTheListedEnumerators) {
  // The read value matters only for rows that load; for the others it keeps its default and is not
  // compared.
  struct Case {
    const char* value;
    bool loads;
    Flavour read = Flavour::Plain;
  };
  for (const Case& c :
       {Case{"0", true, Flavour::Plain}, Case{"1", true, Flavour::Berry},
        Case{"999", true, Flavour::Rare}, Case{"\"Rare\"", true, Flavour::Rare}, Case{"2", false},
        Case{"998", false}, Case{"1000", false}, Case{"-1", false}}) {
    // Each value becomes the single element of a list field, so the check is made for list
    // elements and not just for single enumerators.
    SceneLoadResult result = Load(R"({"objects": [{"name": "Shop", "components": [
      {"type": "FileShelf", "flavours": [)" +
                                  std::string(c.value) + "]}]}]}");
    EXPECT_EQ(result.ok, c.loads) << c.value << ": " << result.error;
    // A refused file leaves no object behind, so there is nothing to compare or destroy.
    if (!result.ok) continue;
    EXPECT_EQ(result.roots.front()->GetComponent<FileShelf>()->flavours,
              std::vector<Flavour>{c.read})
        << c.value;
    // Removes the Shop at once, so that the objects of one value do not pile up for the next.
    scene_.DestroyImmediate(result.roots.front());
  }
}

// The nesting check skips strings, escaped quotes included, both ways: brackets in a text
// neither raise the depth nor lower it.
TEST_F(SceneFile_OnDisk, BracketsInsideStringsAreNoNesting) {
  // In JSON the three backslashes and the quote are an escaped backslash followed by an escaped
  // quote, so the string goes on. A check that misread them would take the quote for its end and
  // count the 300 braces after it, which is more than the limit of 256.
  const std::string brackets = std::string(300, '[') + R"(\\\" )" + std::string(300, '{');
  SceneLoadResult result = Load(ShopFile(R"(, "label": ")" + brackets + R"(")"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(scene_.Find("Shop")->GetComponent<FileShelf>()->label,
            std::string(300, '[') + R"(\" )" + std::string(300, '{'));
  scene_.DestroyImmediate(result.roots.front());

  // The opposite direction: if these 600 closing brackets counted, they would lower the depth so
  // far that the 300 real arrays after them would pass unnoticed.
  const std::string closers = std::string(300, ']') + R"(\")" + std::string(300, '}');
  SceneLoadResult deep =
      Load(ShopFile(R"(, "label": ")" + closers + R"(", "slots": )" + Nested(300)));
  ASSERT_FALSE(deep.ok);
  EXPECT_NE(deep.error.find("shop.json: nested deeper than 256 levels"), std::string::npos)
      << deep.error;
}

// Each file is shallow, but prefab copies stack their hierarchies: the limit holds for the
// objects as built. Tower is 100 levels high and TwoTowers 200 (a Tower on top of 100).
TEST_F(SceneFile_OnDisk, HierarchiesStackedFromPrefabCopiesStopAtTheDepthLimit) {
  // Ninety-nine L objects and Top make 100 levels. The text itself nests to about 200 brackets,
  // which stays under the limit of 256, so the file passes on its own.
  Write("prefabs/Tower.json", R"({"objects": [)" + Chain(99, R"({"name": "Top"})") + "]}");
  Write("prefabs/TwoTowers.json", R"({"objects": [)" + Chain(100, R"({"prefab": "Tower"})") + "]}");
  // Puts the root of the TwoTowers copy at the given level, below level - 1 plain objects. The
  // lowest object is then at level - 1 + 200: 256 for level 57, which is just allowed, and 257 for
  // level 58.
  auto copyAtLevel = [](int level) {
    return R"({"objects": [)" + Chain(level - 1, R"({"prefab": "TwoTowers"})") + "]}";
  };

  SceneLoadResult highest = Load(copyAtLevel(57));
  ASSERT_TRUE(highest.ok) << "256 levels are allowed: " << highest.error;
  // Every level holds exactly one object, so the count equals the height.
  EXPECT_EQ(scene_.liveObjectCount(), 256u);
  scene_.DestroyImmediate(highest.roots.front());

  SceneLoadResult tooHigh = Load(copyAtLevel(58));
  ASSERT_FALSE(tooHigh.ok);
  // A search from the end that may match only at position 0 tests how the text begins.
  EXPECT_EQ(tooHigh.error.rfind("shop.json: object 'L/L/", 0), 0u) << tooHigh.error;
  EXPECT_NE(tooHigh.error.find("/TwoTowers': objects nested deeper than 256 levels"),
            std::string::npos)
      << tooHigh.error;
  // The objects above the copy had been built before the limit was met, and they must be gone as
  // well.
  EXPECT_EQ(scene_.liveObjectCount(), 0u);
}

// Prefabs that name each other in fields load one inside the other.
TEST_F(SceneFile_OnDisk, PrefabsLoadingEachOtherPastTheDepthLimitAreRefused) {
  // More than the limit, so that the chain of loads is cut before its last prefab, which refers to
  // no other. Each file is shallow on its own; the depth comes purely from loading one prefab
  // while another is still being loaded.
  constexpr int kPrefabs = 300;
  for (int i = 0; i < kPrefabs; ++i) {
    const std::string next =
        i + 1 < kPrefabs ? R"(, "crate": {"prefab": "P)" + std::to_string(i + 1) + R"("})" : "";
    Write("prefabs/P" + std::to_string(i) + ".json",
          R"({"objects": [{"name": "P", "components": [{"type": "FileShelf")" + next + "}]}]}");
  }
  CaptureSink log;
  // P0 is the first level of loading, so P255 is the 256th and P256 the first one refused. The
  // result names just the outermost failure, the field that asked for P0, while the reason is
  // found in the log under P256.
  SceneLoadResult result = Load(ShopFile(R"(, "crate": {"prefab": "P0"})"));
  ASSERT_FALSE(result.ok);
  EXPECT_NE(result.error.find("shop.json: object 'Shop': component 'FileShelf': field 'crate': "
                              "prefab 'P0' cannot be loaded"),
            std::string::npos)
      << result.error;
  EXPECT_TRUE(
      log.Contains(LogLevel::Error, "prefab 'P256': prefabs nested deeper than 256 levels"));
  EXPECT_EQ(scene_.liveObjectCount(), 0u);
}

}  // namespace
}  // namespace sweetshop
