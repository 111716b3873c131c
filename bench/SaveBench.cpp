// One GameManager::SaveGameData of the real level 1 with every station bought and raised to its
// highest speed and capacity levels, three ways:
//   Payment            the write every payment frame of a purchase pad makes (Flush::Deferred);
//   FlushedEveryWrite  the same write waiting for the disk's flush, as every save once did
//                      (Flush::Content);
//   Purchase           a durable write, as a completed purchase makes (Flush::ContentAndName).
// and the parts of a save on their own, to show where its time goes (SaveGameDataPart_*).
// The data directory is a fresh folder under $TMPDIR (else /tmp), on whatever disk that is.
// Read the median: a payment's save that falls due for the periodic flush (one every two
// seconds of wall time) pays a disk round trip.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "stations/StageNode.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Frames for the level's start (the game manager reads the save file) and for stations that
// appear when bought to start too.
constexpr int kStartFrames = 3;
// Buying a station may reveal stations that sit inside it; a few rounds reach all of them.
constexpr int kRevealRounds = 4;

// A scratch data directory under $TMPDIR, removed at the end.
class ScratchDataDir {
 public:
  ScratchDataDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sweetshop-savebench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    SetDataDirectoryOverride(path_);
    Prefs::Instance();  // re-open the store there
  }
  ~ScratchDataDir() {
    SetDataDirectoryOverride({});
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;

  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

// Level 1, loaded and started in `scene`; false when it could not be loaded.
bool StartLevel(Scene& scene) {
  if (!LoadLevel(scene, 1).ok) return false;
  for (int i = 0; i < kStartFrames; ++i) scene.Tick(kFrame);
  return GameManager::instance.Get() != nullptr;
}

// The save file of a complete shop: every station the level has, found across rounds of
// loading the level from the last round's file, at its highest levels. The number of nodes.
std::size_t WriteCompleteShop() {
  std::size_t nodes = 0;
  for (int round = 0; round < kRevealRounds; ++round) {
    auto scene = std::make_unique<Scene>();
    if (!StartLevel(*scene)) return 0;
    SaveData data = SaveData::ReadSaveData();
    std::vector<SaveNode> list;
    for (const StageNode* node : scene->FindObjectsOfType<StageNode>(/*includeInactive=*/true)) {
      list.push_back(SaveNode{node->stageType, static_cast<std::int32_t>(node->nodeLevels.size()),
                              static_cast<std::int32_t>(node->speedLevel.size()),
                              static_cast<std::int32_t>(node->capacityLevel.size()), 0});
    }
    data.playerMoney = 1'000'000;
    data.currentLevel = 1;
    data.levelCount = 1;
    data.level1.levelId = 1;
    data.level1.saveNodes = list;
    if (!SaveData::WriteSaveData(data)) return 0;
    if (list.size() == nodes) break;
    nodes = list.size();
  }
  return nodes;
}

void BM_SaveGameData(benchmark::State& state, Flush flush) {
  Log::SetConsoleEnabled(false);
  RegisterGameComponents();
  const ScratchDataDir data;
  if (!data.ok()) {
    state.SkipWithError("cannot make a data directory under $TMPDIR");
    return;
  }
  const std::size_t nodes = WriteCompleteShop();
  auto scene = std::make_unique<Scene>();
  GameManager* game = StartLevel(*scene) ? GameManager::instance.Get() : nullptr;
  if (nodes == 0 || game == nullptr) {
    state.SkipWithError("level 1 could not be loaded with a complete shop");
    return;
  }
  // The game's first deferred save of a session is flushed within two seconds; from then on its
  // saves swap in quickly (see Flush::Deferred). One save and a flush put the bench there.
  benchmark::DoNotOptimize(game->SaveGameData(Flush::Deferred));
  FlushDeferredWrites();
  // Alternating money, as a pad's payments change it, so every write has new bytes.
  std::int32_t step = 1;
  for (auto _ : state) {
    game->playerMoney -= step;
    step = -step;
    benchmark::DoNotOptimize(game->SaveGameData(flush));
  }
  const std::string text = ReadFileText(SaveData::FilePath()).value_or("");
  state.counters["stations"] = static_cast<double>(nodes);
  state.counters["active_stations"] =
      static_cast<double>(scene->FindObjectsOfType<StageNode>().size());
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["errors"] = static_cast<double>(Log::Count(LogLevel::Error));
  state.counters["device_flushes"] = static_cast<double>(DeviceFlushCount());
  scene.reset();
  Log::SetConsoleEnabled(true);
}
enum class Part : std::uint8_t { FindNodes, ReadFile, Serialise, ReplaceFile };

// One part of a save, on the same complete shop.
void BM_SaveGameDataPart(benchmark::State& state, Part part) {
  Log::SetConsoleEnabled(false);
  RegisterGameComponents();
  const ScratchDataDir data;
  auto scene = std::make_unique<Scene>();
  if (!data.ok() || WriteCompleteShop() == 0 || !StartLevel(*scene)) {
    state.SkipWithError("level 1 could not be loaded with a complete shop");
    return;
  }
  const SaveData record = SaveData::ReadSaveData();
  const std::string text = SaveData::ToJson(record);
  const std::filesystem::path file = SaveData::FilePath();
  // As in BM_SaveGameData: past the session's first flush.
  AtomicWriteFile(file, text, Flush::Deferred);
  FlushDeferredWrites();
  for (auto _ : state) {
    switch (part) {
      case Part::FindNodes:
        benchmark::DoNotOptimize(scene->FindObjectsOfType<StageNode>());
        break;
      case Part::ReadFile:
        benchmark::DoNotOptimize(SaveData::ReadSaveData());
        break;
      case Part::Serialise:
        benchmark::DoNotOptimize(SaveData::ToJson(record));
        break;
      case Part::ReplaceFile:
        benchmark::DoNotOptimize(AtomicWriteFile(file, text, Flush::Deferred));
        break;
    }
  }
  scene.reset();
  Log::SetConsoleEnabled(true);
}

BENCHMARK_CAPTURE(BM_SaveGameDataPart, FindNodes, Part::FindNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveGameDataPart, ReadAndParseFile, Part::ReadFile)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveGameDataPart, Serialise, Part::Serialise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveGameDataPart, ReplaceFileDeferred, Part::ReplaceFile)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_SaveGameData, Level1CompleteShop_Payment, Flush::Deferred)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SaveGameData, Level1CompleteShop_FlushedEveryWrite, Flush::Content)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SaveGameData, Level1CompleteShop_Purchase, Flush::ContentAndName)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sweetshop
