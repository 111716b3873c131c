// One Scene::Tick of the real late game: level 1 loaded from a save of the complete shop (every
// station bought), the autopilot playing through the input path, the save file and the
// preferences written to a data directory under $TMPDIR as the game writes them.
//
// The save is made once per process by the autopilot itself: level 1 from an empty data
// directory, played headless until every station is bought (at least kBuildSeconds of game
// time). Every repetition then starts the game afresh on a copy of that save with the same
// seed, lets the shop fill for kWarmUpSeconds and measures kFramesPerRepetition frames of
// 1/60 s, so repetitions replay the same game and differ only by the machine.

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Input.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "game/ShopRoad.h"
#include "pilot/Autopilot.h"
#include "player/Joystick.h"
#include "state/GameStats.h"
#include "stations/StageNode.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint64_t kSeed = 1;
constexpr int kBuildSeconds = 1800;  // the first half hour: the shop is complete by then
constexpr int kBuildLimitSeconds = 3600;
constexpr int kWarmUpSeconds = 60;          // customers, staff and piles back in their stride
constexpr int kFramesPerRepetition = 3600;  // a game minute

namespace fs = std::filesystem;

fs::path MakeTempDir(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Stations that can still be bought (level 0 with a price).
int StationsLeft(const Scene& scene) {
  int left = 0;
  for (const StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
    if (node->currentLevel == 0 && !node->nodeLevels.empty() && node->nodeLevels[0].needMoney != -1)
      ++left;
  }
  return left;
}

// A start of the game on `dataDir`, as the executable makes it.
std::unique_ptr<Scene> StartGame(const fs::path& dataDir) {
  Input::Reset();
  Joystick::direction = {0.0f, 0.0f};
  SetDataDirectoryOverride(dataDir);
  Prefs::Instance();  // re-opened on this directory
  GameStats::Reset();
  Random::SeedGlobal(kSeed);
  auto scene = std::make_unique<Scene>();
  if (!LoadLevel(*scene, 1).ok) return nullptr;
  // The late game of this shop, not the road out of it: the pad to the next shop stays shut.
  for (ShopRoad* road : scene->FindObjectsOfType<ShopRoad>(true))
    road->gameObject().SetActive(false);
  AttachAutopilot(*scene, kSeed);
  return scene;
}

void QuitGame(std::unique_ptr<Scene>& scene) {
  scene->SendApplicationQuit();
  scene.reset();
}

void Tick(Scene& scene, int frames) {
  for (int i = 0; i < frames; ++i) scene.Tick(kFrame);
}

// The data directory holding the complete shop's save and preferences, made on first use;
// empty when the autopilot could not complete the shop.
struct CompleteShop {
  fs::path dir;
  int buildSeconds = 0;
  int stationsLeft = -1;
  CompleteShop() = default;
  CompleteShop(CompleteShop&& other) noexcept
      : dir(std::exchange(other.dir, {})),
        buildSeconds(other.buildSeconds),
        stationsLeft(other.stationsLeft) {}
  CompleteShop& operator=(CompleteShop&&) = delete;
  CompleteShop(const CompleteShop&) = delete;
  CompleteShop& operator=(const CompleteShop&) = delete;
  ~CompleteShop() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

const CompleteShop& CompleteShopSave() {
  static const CompleteShop made = [] {
    CompleteShop shop;
    shop.dir = MakeTempDir("sweetshop-lategame-save");
    if (shop.dir.empty()) return shop;
    std::unique_ptr<Scene> scene = StartGame(shop.dir);
    if (!scene) return shop;
    Tick(*scene, kBuildSeconds * 60);
    shop.buildSeconds = kBuildSeconds;
    while ((shop.stationsLeft = StationsLeft(*scene)) > 0 &&
           shop.buildSeconds < kBuildLimitSeconds) {
      Tick(*scene, 60 * 60);
      shop.buildSeconds += 60;
    }
    QuitGame(scene);
    return shop;
  }();
  return made;
}

void BM_LateGameFrame(benchmark::State& state) {
  Resources::SetAssetsRoot(SWEETSHOP_ASSETS_DIR);
  Log::SetConsoleEnabled(false);
  RegisterGameComponents();
  const CompleteShop& shop = CompleteShopSave();
  if (shop.dir.empty() || shop.stationsLeft != 0) {
    state.SkipWithError(("the autopilot left " + std::to_string(shop.stationsLeft) +
                         " stations unbought after " + std::to_string(shop.buildSeconds) +
                         " game seconds")
                            .c_str());
    return;
  }
  // A copy per repetition: the game writes to its save as it plays.
  const fs::path run = MakeTempDir("sweetshop-lategame-run");
  fs::copy(shop.dir, run, fs::copy_options::overwrite_existing);
  std::unique_ptr<Scene> scene = StartGame(run);
  if (!scene) {
    state.SkipWithError("level 1 did not load");
    return;
  }
  Tick(*scene, kWarmUpSeconds * 60);
  Log::ResetCounts();
  const std::int64_t savesBefore = GameStats::Current().saveWrites;

  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) scene->Tick(kFrame);
  const std::uint64_t allocations = bench::AllocationCount() - before;

  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["saves"] = static_cast<double>(GameStats::Current().saveWrites - savesBefore);
  state.counters["live_objects"] = static_cast<double>(scene->liveObjectCount());
  state.counters["build_s"] = shop.buildSeconds;
  state.counters["errors"] = static_cast<double>(Log::Count(LogLevel::Error));
  QuitGame(scene);
  std::error_code ec;
  fs::remove_all(run, ec);
}
BENCHMARK(BM_LateGameFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFramesPerRepetition);

}  // namespace
}  // namespace sweetshop
