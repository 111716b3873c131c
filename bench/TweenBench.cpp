// Tween throughput: a busy shop has a few hundred goods in flight; 2,000 is the stress figure.
// The allocs_per_frame counter must stay 0: running tweens live in the system's pool.

#include "engine/animation/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace sweetshop {
namespace {

constexpr int kTweens = 2000;

struct JumpingGoods {
  Scene scene;
  std::vector<GameObject*> goods;

  JumpingGoods() {
    Log::SetConsoleEnabled(false);
    scene.System<TweenSystem>().Reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
      GameObject* good = scene.CreateObject("Bread");
      good->transform().SetLocalPosition(
          {static_cast<float>(i % 50), 0.0f, static_cast<float>(i / 50)});
      goods.push_back(good);
      // Long enough never to finish inside the run; a completing tween would change the work.
      Tweens::DOLocalJump(good->transform(), {0.0f, 0.45f * static_cast<float>(i % 7), 0.0f}, 5.0f,
                          1, 1e6f)
          .OnComplete([] {});
    }
    scene.Tick(1.0f / 60.0f);  // the tweens were born in frame 0; from frame 1 on they run
  }
};

void BM_FrameUpdate2000JumpTweens(benchmark::State& state) {
  JumpingGoods world;
  TweenSystem& tweens = world.scene.System<TweenSystem>();
  const auto before = static_cast<long>(bench::AllocationCount());
  std::int64_t frames = 0;
  for (auto _ : state) {
    tweens.FrameUpdate(1.0f / 60.0f);
    ++frames;
  }
  long allocations = static_cast<long>(bench::AllocationCount()) - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
  state.SetItemsProcessed(frames * kTweens);
}
BENCHMARK(BM_FrameUpdate2000JumpTweens);

// Starting a tween among 2,000 running ones (a machine handing a good to the player).
void BM_RestartJumpAmong2000(benchmark::State& state) {
  JumpingGoods world;
  std::size_t next = 0;
  const auto before = static_cast<long>(bench::AllocationCount());
  std::int64_t starts = 0;
  for (auto _ : state) {
    Transform& t = world.goods[next]->transform();
    next = (next + 1) % world.goods.size();
    benchmark::DoNotOptimize(Tweens::DOLocalJump(t, {0.0f, 0.9f, 0.0f}, 5.0f, 1, 1e6f));
    ++starts;
  }
  state.counters["allocs_per_start"] =
      static_cast<double>(static_cast<long>(bench::AllocationCount()) - before) /
      static_cast<double>(starts);
}
BENCHMARK(BM_RestartJumpAmong2000);

}  // namespace
}  // namespace sweetshop
