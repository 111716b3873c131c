// Frame time of the desktop renderer on the sample shop (~500 mesh renderers, ~300 of them
// small goods boxes, ~40 widgets) at 1280x720: tick + draw + glFinish per iteration, so
// software GL's whole cost is inside the measured time. Needs a display (xvfb-run -a).
//
// Counters: median_ms and p99_ms over the run's frames, what the frame held, and heap
// allocations per frame (operator new of this program, any thread; the GL driver's own mallocs
// are not seen):
//   tick_allocs     the scene's Tick (gameplay, not the renderer)
//   render_allocs   Render + glFinish: the renderer, and any C++ allocation inside the driver
//   gather_allocs   FrameGather alone, on the same scene after the timed frames (should be 0)
//   compose_allocs  UiComposer alone (widget quads and text layout), likewise

#include "desktop/FrameGather.h"
#include "desktop/FrameTimes.h"
#include "desktop/GlContext.h"
#include "desktop/Offscreen.h"
#include "desktop/UiComposer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "samples/SampleShop.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace sweetshop::desktop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 10;

// Allocations per call of `measured` over `frames` ticked frames, each after `prepare`, once a
// warm-up has grown the stage's buffers to their working size.
template <typename Prepare, typename Measured>
double AllocationsPerFrame(Scene& scene, int frames, Prepare&& prepare, Measured&& measured) {
  for (int i = 0; i < kWarmUpFrames; ++i) {
    scene.Tick(kFrame);
    prepare();
    measured();
  }
  std::uint64_t allocations = 0;
  for (int i = 0; i < frames; ++i) {
    scene.Tick(kFrame);
    prepare();
    const std::uint64_t before = bench::AllocationCount();
    measured();
    allocations += bench::AllocationCount() - before;
  }
  return static_cast<double>(allocations) / static_cast<double>(std::max(frames, 1));
}

void RenderSampleShop(benchmark::State& state) {
  if (!DisplayAvailable()) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  Log::SetConsoleEnabled(false);
  const int samples = static_cast<int>(state.range(0));
  Scene scene;
  Input::Reset();
  auto offscreen = OffscreenRenderer::Create(1280, 720, samples);
  if (!offscreen) {
    state.SkipWithError("no GL 3.3 context");
    return;
  }
  SampleShopOptions options;
  options.showIconRow = false;
  options.plants = 40;
  const SampleShopCounts counts = BuildSampleShop(scene, options);
  // Warm up: glyphs rasterised, buffers grown, shaders compiled by the driver.
  for (int i = 0; i < kWarmUpFrames; ++i) {
    scene.Tick(kFrame);
    offscreen->Render(scene);
  }
  offscreen->Finish();

  FrameTimes times;
  times.Reserve(static_cast<std::size_t>(state.max_iterations));  // no allocation in the loop
  std::uint64_t tickAllocations = 0;
  std::uint64_t renderAllocations = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t beforeTick = bench::AllocationCount();
    scene.Tick(kFrame);
    const std::uint64_t beforeRender = bench::AllocationCount();
    offscreen->Render(scene);
    offscreen->Finish();
    renderAllocations += bench::AllocationCount() - beforeRender;
    tickAllocations += beforeRender - beforeTick;
    times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  const RenderStats stats = offscreen->renderer().stats();

  // The CPU stages alone, outside the timed loop, each with buffers of its own.
  const int frames = static_cast<int>(state.max_iterations);
  FrameGather gather;
  FrameData frame;
  const double gatherAllocations = AllocationsPerFrame(
      scene, frames, [] {}, [&] { gather.Gather(scene, frame); });
  UiComposer composer(offscreen->renderer().font());
  const glm::ivec2 size = offscreen->size();
  const double composeAllocations = AllocationsPerFrame(
      scene, frames, [&] { gather.Gather(scene, frame); }, [&] { composer.Compose(frame, size); });
  state.counters["median_ms"] = times.Median();
  state.counters["p99_ms"] = times.P99();
  state.counters["renderers"] = static_cast<double>(counts.meshRenderers);
  state.counters["goods"] = static_cast<double>(counts.goods);
  state.counters["widgets"] = static_cast<double>(stats.widgets);
  state.counters["draws"] = stats.drawCalls;
  state.counters["instances"] = stats.instancesDrawn;
  const double timedFrames = static_cast<double>(std::max<std::size_t>(times.count(), 1));
  state.counters["tick_allocs"] = static_cast<double>(tickAllocations) / timedFrames;
  state.counters["render_allocs"] = static_cast<double>(renderAllocations) / timedFrames;
  state.counters["gather_allocs"] = gatherAllocations;
  state.counters["compose_allocs"] = composeAllocations;
  Log::SetConsoleEnabled(true);
}
BENCHMARK(RenderSampleShop)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("samples")
    ->Iterations(600)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sweetshop::desktop
