// Frame time of the desktop renderer on the sample shop (~500 mesh renderers, ~300 of them
// small goods boxes, ~40 widgets) at 1280x720: tick + draw + glFinish per iteration, so
// software GL's whole cost is inside the measured time. Needs a display (xvfb-run -a).
//
// Counters: median_ms and p99_ms over the run's frames, and what the frame held.

#include "desktop/FrameTimes.h"
#include "desktop/GlContext.h"
#include "desktop/Offscreen.h"
#include "samples/SampleShop.h"
#include "engine/ui/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace sweetshop::desktop {
namespace {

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
  for (int i = 0; i < 10; ++i) {
    scene.Tick(1.0f / 60.0f);
    offscreen->Render(scene);
  }
  offscreen->Finish();

  FrameTimes times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scene.Tick(1.0f / 60.0f);
    offscreen->Render(scene);
    offscreen->Finish();
    times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  const RenderStats stats = offscreen->renderer().stats();
  state.counters["median_ms"] = times.Median();
  state.counters["p99_ms"] = times.P99();
  state.counters["renderers"] = static_cast<double>(counts.meshRenderers);
  state.counters["goods"] = static_cast<double>(counts.goods);
  state.counters["widgets"] = static_cast<double>(stats.widgets);
  state.counters["draws"] = stats.drawCalls;
  state.counters["instances"] = stats.instancesDrawn;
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
