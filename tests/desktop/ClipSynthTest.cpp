#include "desktop/ClipSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sweetshop::desktop {
namespace {

// Energy of `clip` at `frequency` over [from, to) seconds (a single-bin Fourier sum).
double Energy(const SynthClip& clip, double frequency, double from, double to) {
  const auto first = static_cast<std::size_t>(from * clip.sampleRate);
  const auto last = std::min(clip.samples.size(), static_cast<std::size_t>(to * clip.sampleRate));
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    double phase = 2.0 * M_PI * frequency * static_cast<double>(i) / clip.sampleRate;
    re += clip.samples[i] * std::cos(phase);
    im += clip.samples[i] * std::sin(phase);
  }
  return std::sqrt(re * re + im * im) / static_cast<double>(std::max<std::size_t>(last - first, 1));
}

TEST(ClipSynth, EveryKnownClipIsShortAndWithinFullScale) {
  for (std::string_view name : SynthClipNames()) {
    SCOPED_TRACE(std::string(name));
    const SynthClip clip = SynthesiseClip(name, 48000);
    ASSERT_FALSE(clip.samples.empty());
    EXPECT_LT(clip.seconds(), 0.8f);
    float peak = 0.0f;
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 0.8f + 1e-6f);
    // Starts and ends near silence: no click at either end.
    EXPECT_LT(std::abs(clip.samples.front()), 0.05f);
    EXPECT_LT(std::abs(clip.samples.back()), 0.05f);
  }
}

TEST(ClipSynth, TheMoneyBlipIsALowNoteThenAHigherOne) {
  const SynthClip clip = SynthesiseClip("money", 48000);
  EXPECT_GT(Energy(clip, 1567.98, 0.0, 0.05), 4.0 * Energy(clip, 2093.0, 0.0, 0.05));
  EXPECT_GT(Energy(clip, 2093.0, 0.1, 0.2), 4.0 * Energy(clip, 1567.98, 0.1, 0.2));
}

TEST(ClipSynth, UnknownNamesHaveNoClipAndRatesAreClamped) {
  EXPECT_TRUE(SynthesiseClip("no such sound", 48000).samples.empty());
  EXPECT_EQ(SynthesiseClip("pop", 10).sampleRate, 8000);
}

}  // namespace
}  // namespace sweetshop::desktop
