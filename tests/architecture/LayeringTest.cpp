// The include rules on the real tree, and on small planted trees that break each rule once.

#include "architecture/Layering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sweetshop::test {
namespace {

// Every entry ends in a newline, so an empty list gives "" and a single violation gives its text
// plus "\n". The planted tests rely on this to tell no violation, one violation and several apart
// in one string comparison.
std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

TEST(Layering, TheSourceTreeKeepsEveryRule) {
  const std::vector<SourceFile> files = ReadSourceTree(SWEETSHOP_SOURCE_DIR);
  // CheckLayering returns nothing for an empty list, so a wrong root would let this test pass
  // without checking a file. The landmarks guard against that, with files at several depths of src
  // plus one each from apps and bench. A renamed landmark has to be renamed here too.
  for (const char* landmark : {"src/engine/core/Scene.h", "src/engine/EngineComponents.cpp",
                               "src/game/Level.cpp", "apps/main.cpp", "bench/FrameBench.cpp"}) {
    // EXPECT rather than ASSERT, so the loop goes on and names every landmark that is absent, not
    // just the first.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [&](const SourceFile& file) { return file.path == landmark; }))
        << landmark << " was not read: is SWEETSHOP_SOURCE_DIR the source root?";
  }
  const std::vector<std::string> violations = CheckLayering(files);
  // The whole list goes into the failure message, so one run shows every broken include in the
  // tree.
  EXPECT_TRUE(violations.empty()) << Lines(violations);
}

// One case: a file that exists only in memory, and what the checker should say about it. The path
// matters as much as the include, because the folder and the file name choose the rules that
// apply.
struct Planted {
  const char* path;
  const char* include;    // the whole #include line
  // Holds the full expected message without its final newline, which the comparing test adds.
  const char* violation;  // "" when the include keeps the rules
};

// Each planted file has the include on its third line, after a comment and a good include.
std::vector<std::string> CheckPlanted(const Planted& planted) {
  // The two lines ahead of the include are why the expected messages say ":3:"; adding or removing
  // one shifts them all. The <vector> line also has to pass in every planted folder, because the
  // tests compare the checker's whole output.
  const std::string text = std::string("// A planted file.\n#include <vector>\n") +
                           planted.include + "\n\nnamespace sweetshop {}\n";
  // The checker gets a list of one file, so the header named by the include is never in the list.
  // The verdict has to come from the path and the text alone.
  return CheckLayering({{planted.path, text}});
}

TEST(Layering, AWrongIncludeIsReportedWithItsFileLineAndTheRuleItBreaks) {
  // Cases run from the engine's folders through the game's, then apps and bench, then the
  // third-party headers. Some test the matching itself: the spaced "#  include" is reported in the
  // plain "#include" form, and "Recast.h" in quotes is caught like the headers in angle brackets.
  // Rigidbody.h sits in the physics folder yet fails, since only *.cpp, *Internal.h and *Impl.h
  // may name Bullet there. The last case has no line number, because the folder itself is unknown
  // to the table.
  const Planted cases[] = {
      {"src/engine/core/Scene.h", "#include \"engine/physics/Physics.h\"",
       "src/engine/core/Scene.h:3: #include \"engine/physics/Physics.h\" breaks \"engine/core "
       "includes only itself\""},
      {"src/engine/physics/Rigidbody.cpp", "#include \"engine/navigation/NavMeshAgent.h\"",
       "src/engine/physics/Rigidbody.cpp:3: #include \"engine/navigation/NavMeshAgent.h\" breaks "
       "\"engine/physics includes only itself and engine/core\""},
      {"src/engine/ui/Widgets.cpp", "#include \"engine/animation/Tween.h\"",
       "src/engine/ui/Widgets.cpp:3: #include \"engine/animation/Tween.h\" breaks \"engine/ui "
       "includes only itself and engine/core\""},
      {"src/engine/audio/Audio.cpp", "  #  include \"engine/EngineComponents.h\"",
       "src/engine/audio/Audio.cpp:3: #include \"engine/EngineComponents.h\" breaks "
       "\"engine/audio includes only itself and engine/core\""},
      {"src/engine/EngineComponents.cpp", "#include \"framework/MonoMgr.h\"",
       "src/engine/EngineComponents.cpp:3: #include \"framework/MonoMgr.h\" breaks \"src/engine "
       "includes only the engine\""},
      {"src/framework/PoolMgr.cpp", "#include \"state/GameManager.h\"",
       "src/framework/PoolMgr.cpp:3: #include \"state/GameManager.h\" breaks \"framework includes "
       "only the engine and itself\""},
      {"src/shop/MoneyArea.cpp", "#include \"guide/MissionManager.h\"",
       "src/shop/MoneyArea.cpp:3: #include \"guide/MissionManager.h\" breaks \"the gameplay "
       "folders include only the engine, framework and each other\""},
      {"src/state/GameManager.cpp", "#include \"game/Level.h\"",
       "src/state/GameManager.cpp:3: #include \"game/Level.h\" breaks \"the gameplay folders "
       "include only the engine, framework and each other\""},
      {"src/guide/MissionManager.cpp", "#include \"util/SpeedUp.h\"",
       "src/guide/MissionManager.cpp:3: #include \"util/SpeedUp.h\" breaks \"guide includes only "
       "the engine, framework and itself\""},
      {"src/util/SpeedUp.cpp", "#include \"stations/StageNode.h\"",
       "src/util/SpeedUp.cpp:3: #include \"stations/StageNode.h\" breaks \"util includes only the "
       "engine, framework and itself\""},
      {"src/game/Level.cpp", "#include \"desktop/Renderer.h\"",
       "src/game/Level.cpp:3: #include \"desktop/Renderer.h\" breaks \"game includes everything "
       "but desktop and pilot\""},
      {"src/game/Level.cpp", "#include \"pilot/Autopilot.h\"",
       "src/game/Level.cpp:3: #include \"pilot/Autopilot.h\" breaks \"game includes everything "
       "but desktop and pilot\""},
      {"src/desktop/Renderer.cpp", "#include \"framework/MonoMgr.h\"",
       "src/desktop/Renderer.cpp:3: #include \"framework/MonoMgr.h\" breaks \"desktop includes "
       "only the engine and itself\""},
      {"src/pilot/Autopilot.cpp", "#include \"desktop/DesktopApp.h\"",
       "src/pilot/Autopilot.cpp:3: #include \"desktop/DesktopApp.h\" breaks \"pilot includes "
       "everything but desktop\""},
      {"apps/samples/SampleShop.cpp", "#include \"shop/MoneyArea.h\"",
       "apps/samples/SampleShop.cpp:3: #include \"shop/MoneyArea.h\" breaks \"the samples "
       "include only the engine and themselves\""},
      {"bench/FrameBench.cpp", "#include \"apps/HeadlessRun.h\"",
       "bench/FrameBench.cpp:3: #include \"apps/HeadlessRun.h\" breaks \"bench includes "
       "every library\""},
      {"src/engine/physics/Rigidbody.h", "#include <btBulletDynamicsCommon.h>",
       "src/engine/physics/Rigidbody.h:3: #include <btBulletDynamicsCommon.h> breaks \"Bullet "
       "only in src/engine/physics (*.cpp, *Internal.h, *Impl.h) and bench/*RawBench.cpp\""},
      {"src/engine/navigation/NavMeshAgent.cpp", "#include <LinearMath/btVector3.h>",
       "src/engine/navigation/NavMeshAgent.cpp:3: #include <LinearMath/btVector3.h> breaks "
       "\"Bullet only in src/engine/physics (*.cpp, *Internal.h, *Impl.h) and "
       "bench/*RawBench.cpp\""},
      {"src/engine/physics/PhysicsWorld.cpp", "#include <DetourNavMeshQuery.h>",
       "src/engine/physics/PhysicsWorld.cpp:3: #include <DetourNavMeshQuery.h> breaks "
       "\"Recast/Detour only in src/engine/navigation (*.cpp, *Internal.h, *Impl.h) and "
       "bench/*RawBench.cpp\""},
      {"src/engine/navigation/NavigationWorld.h", "#include <DetourCrowd.h>",
       "src/engine/navigation/NavigationWorld.h:3: #include <DetourCrowd.h> breaks "
       "\"Recast/Detour only in src/engine/navigation (*.cpp, *Internal.h, *Impl.h) and "
       "bench/*RawBench.cpp\""},
      {"src/staff/StaffController.cpp", "#include \"Recast.h\"",
       "src/staff/StaffController.cpp:3: #include \"Recast.h\" breaks \"Recast/Detour only in "
       "src/engine/navigation (*.cpp, *Internal.h, *Impl.h) and bench/*RawBench.cpp\""},
      {"bench/PhysicsBench.cpp", "#include <btBulletDynamicsCommon.h>",
       "bench/PhysicsBench.cpp:3: #include <btBulletDynamicsCommon.h> breaks \"Bullet only in "
       "src/engine/physics (*.cpp, *Internal.h, *Impl.h) and bench/*RawBench.cpp\""},
      {"src/framework/MonoMgr.cpp", "#include \"../pilot/Autopilot.h\"",
       "src/framework/MonoMgr.cpp:3: #include \"../pilot/Autopilot.h\" breaks \"includes name "
       "their folder; \"..\" hides the layer\""},
      {"src/goods/machines/Oven.cpp", "#include \"goods/ItemInfo.h\"",
       "src/goods/machines/Oven.cpp: folder \"src/goods/machines\" has no row in the layering "
       "table"},
  };
  for (const Planted& planted : cases) {
    // Level.cpp appears twice with different includes, so the trace needs both the path and the
    // include to identify the failing case.
    SCOPED_TRACE(std::string(planted.path) + " with " + planted.include);
    // Comparing the complete output proves that the include is reported once and under one rule
    // only. A second message would add another line and fail the case, even if the expected one
    // were present.
    EXPECT_EQ(Lines(CheckPlanted(planted)), std::string(planted.violation) + "\n");
  }
}

TEST(Layering, IncludesThatKeepTheRulesPass) {
  // Navigation may include physics although physics may not include navigation, while goods and
  // staff may include each other. "Prefs.h" has no folder and still passes from a file beside it.
  // The final case is the first failing include of the test above, commented out, so it must not
  // count as an include.
  const Planted cases[] = {
      {"src/engine/navigation/NavMeshAgent.h", "#include \"engine/physics/Collider.h\"", ""},
      {"src/engine/EngineComponents.cpp", "#include \"engine/navigation/NavMeshAgent.h\"", ""},
      {"src/engine/prefs/Prefs.cpp", "#include \"Prefs.h\"", ""},
      {"src/engine/physics/PhysicsInternal.h", "#include <btBulletCollisionCommon.h>", ""},
      {"src/engine/physics/ShapeOverlap.cpp",
       "#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>", ""},
      {"src/engine/navigation/NavigationWorldImpl.h", "#include <DetourCrowd.h>", ""},
      {"src/framework/MonoMgr.cpp", "#include \"engine/EngineComponents.h\"", ""},
      {"src/goods/CreatMachine.cpp", "#include \"staff/StaffController.h\"", ""},
      {"src/staff/StaffController.cpp", "#include \"goods/CreatMachine.h\"", ""},
      {"src/game/Level.cpp", "#include \"guide/MissionManager.h\"", ""},
      {"src/pilot/Autopilot.cpp", "#include \"game/Level.h\"", ""},
      {"apps/DesktopRun.cpp", "#include \"pilot/Autopilot.h\"", ""},
      {"apps/main.cpp", "#include \"samples/SampleComponents.h\"", ""},
      {"bench/PhysicsRawBench.cpp", "#include <btBulletDynamicsCommon.h>", ""},
      {"bench/NavigationRawBench.cpp", "#include <DetourCrowd.h>", ""},
      {"bench/RenderBench.cpp", "#include \"desktop/GlContext.h\"", ""},
      {"bench/LateGameBench.cpp", "#include \"pilot/Autopilot.h\"", ""},
      {"src/desktop/Renderer.cpp", "#include <SDL.h>", ""},
      {"src/engine/core/Scene.h", "// #include \"engine/physics/Physics.h\"", ""},
  };
  for (const Planted& planted : cases) {
    SCOPED_TRACE(std::string(planted.path) + " with " + planted.include);
    // An empty string means no message of either kind, so these cases also show that each planted
    // folder has a row in the table.
    EXPECT_EQ(Lines(CheckPlanted(planted)), "");
  }
}

}  // namespace
}  // namespace sweetshop::test
