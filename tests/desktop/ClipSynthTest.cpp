#include "desktop/ClipSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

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

// Each game event has its own sound: no two clips may be the same sound at another level.
TEST(ClipSynth, TheGameEventsHaveDistinctClips) {
  const std::vector<std::string_view> events{"pickup", "place",   "buy", "sale",
                                             "money",  "upgrade", "full"};
  std::vector<SynthClip> clips;
  for (std::string_view name : events) clips.push_back(SynthesiseClip(name, 48000));
  for (std::size_t a = 0; a < clips.size(); ++a) {
    ASSERT_FALSE(clips[a].samples.empty()) << events[a] << " has no clip";
    for (std::size_t b = a + 1; b < clips.size(); ++b) {
      // Normalised correlation over the shorter clip: 1 for the same waveform.
      const std::size_t n = std::min(clips[a].samples.size(), clips[b].samples.size());
      double ab = 0.0;
      double aa = 0.0;
      double bb = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        ab += clips[a].samples[i] * clips[b].samples[i];
        aa += clips[a].samples[i] * clips[a].samples[i];
        bb += clips[b].samples[i] * clips[b].samples[i];
      }
      const bool sameLength = clips[a].samples.size() == clips[b].samples.size();
      EXPECT_FALSE(sameLength && std::abs(ab) > 0.9 * std::sqrt(aa * bb))
          << events[a] << " and " << events[b] << " sound the same";
    }
  }
}

// Largest jump between two neighbouring samples, counting the loop's seam.
float LargestStep(const std::vector<float>& samples, bool loop) {
  float largest = 0.0f;
  for (std::size_t i = 1; i < samples.size(); ++i)
    largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  if (loop) largest = std::max(largest, std::abs(samples.front() - samples.back()));
  return largest;
}

TEST(ClipSynth, TheMusicLoopIsQuietLongAndSeamless) {
  const SynthClip music = SynthesiseMusic("music", 48000);
  ASSERT_FALSE(music.samples.empty());
  EXPECT_GT(music.seconds(), 8.0f) << "a loop this short repeats too audibly";
  float peak = 0.0f;
  for (float s : music.samples) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LE(peak, 0.35f + 1e-6f) << "the music must sit under the effects";
  // The seam is no bigger a step than the music takes anywhere else: a click would be.
  float inside = 0.0f;
  for (std::size_t i = 1; i < music.samples.size(); ++i)
    inside = std::max(inside, std::abs(music.samples[i] - music.samples[i - 1]));
  EXPECT_LE(std::abs(music.samples.front() - music.samples.back()), inside);
  EXPECT_LT(LargestStep(music.samples, true), 0.05f);
  // In tune: the first bar's bass C3 sounds, the F sharp beside it (in no chord) does not.
  EXPECT_GT(Energy(music, 130.81, 0.0, 1.2), 4.0 * Energy(music, 185.0, 0.0, 1.2));
  EXPECT_TRUE(SynthesiseMusic("no such loop", 48000).samples.empty());
}

TEST(ClipSynth, UnknownNamesHaveNoClipAndRatesAreClamped) {
  EXPECT_TRUE(SynthesiseClip("no such sound", 48000).samples.empty());
  EXPECT_EQ(SynthesiseClip("pop", 10).sampleRate, 8000);
}

}  // namespace
}  // namespace sweetshop::desktop
