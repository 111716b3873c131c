#include "desktop/VoiceMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sweetshop::desktop {
namespace {

constexpr int kRate = 48000;

float Peak(const std::vector<float>& buffer) {
  float peak = 0.0f;
  for (float s : buffer) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(VoiceMixer, APlayIsMixedIntoEveryChannelAndEndsWithItsClip) {
  VoiceMixer mixer(kRate);
  ASSERT_TRUE(mixer.Start("money", 1.0f));
  const SynthClip clip = SynthesiseClip("money", kRate);
  std::vector<float> out(2 * 1024, 0.0f);
  mixer.Mix(out.data(), 1024, 2);
  for (int f = 0; f < 1024; ++f) {
    ASSERT_FLOAT_EQ(out[2 * f], clip.samples[static_cast<std::size_t>(f)]);
    ASSERT_FLOAT_EQ(out[2 * f + 1], clip.samples[static_cast<std::size_t>(f)]);
  }
  // Past the clip's end the voice is free and the mix is silent.
  const int rest = static_cast<int>(clip.samples.size());
  std::vector<float> tail(static_cast<std::size_t>(2 * rest), 0.0f);
  mixer.Mix(tail.data(), rest, 2);
  EXPECT_EQ(mixer.activeVoices(), 0);
  std::vector<float> after(256, 0.0f);
  mixer.Mix(after.data(), 128, 2);
  EXPECT_EQ(Peak(after), 0.0f);
}

TEST(VoiceMixer, VolumeScalesAndUnknownClipsStaySilent) {
  VoiceMixer loud(kRate);
  VoiceMixer quiet(kRate);
  loud.Start("pop", 1.0f);
  quiet.Start("pop", 0.25f);
  EXPECT_FALSE(quiet.Start("no such clip", 1.0f));
  std::vector<float> a(2000, 0.0f);
  std::vector<float> b(2000, 0.0f);
  loud.Mix(a.data(), 2000, 1);
  quiet.Mix(b.data(), 2000, 1);
  EXPECT_NEAR(Peak(b), Peak(a) * 0.25f, 1e-5f);
  EXPECT_EQ(quiet.activeVoices(), 1);
}

// A burst of collections must never grow without bound nor push the output past full scale.
TEST(VoiceMixer, ABurstOfPlaysReusesTheOldestVoiceAndClampsTheSum) {
  VoiceMixer mixer(kRate);
  for (int i = 0; i < VoiceMixer::kMaxVoices + 10; ++i) ASSERT_TRUE(mixer.Start("money", 1.0f));
  EXPECT_EQ(mixer.activeVoices(), VoiceMixer::kMaxVoices);
  std::vector<float> out(4096, 0.0f);
  mixer.Mix(out.data(), 2048, 2);
  EXPECT_LE(Peak(out), 1.0f);
  EXPECT_GT(Peak(out), 0.9f);
}

// Largest jump between two neighbouring output frames (mono): what a click looks like.
float LargestStep(const std::vector<float>& buffer) {
  float largest = 0.0f;
  for (std::size_t i = 1; i < buffer.size(); ++i)
    largest = std::max(largest, std::abs(buffer[i] - buffer[i - 1]));
  return largest;
}

TEST(VoiceMixer, MusicFadesInLoopsRoundAndFadesOutWithoutAClick) {
  VoiceMixer mixer(kRate);
  const SynthClip music = SynthesiseMusic("music", kRate);
  ASSERT_TRUE(mixer.SetMusic("music", 1.0f));
  // Past one whole loop and a bit: the loop must go round, not stop.
  const auto loop = static_cast<int>(music.samples.size());
  std::vector<float> out(static_cast<std::size_t>(loop + kRate), 0.0f);
  mixer.Mix(out.data(), static_cast<int>(out.size()), 1);
  EXPECT_TRUE(mixer.musicPlaying());
  // Faded in: the first frames are quieter than the music itself.
  const int fade = static_cast<int>(VoiceMixer::kMusicFadeSeconds * kRate);
  EXPECT_LT(std::abs(out[1]), 0.01f);
  // After the fade the output is the loop, also across the seam.
  for (int f : {fade + 10, loop - 1, loop, loop + 100})
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f)],
                    music.samples[static_cast<std::size_t>(f % loop)])
        << "frame " << f;
  // Switching off fades; nothing is left playing afterwards, and no step is a click.
  mixer.SetMusic("", 1.0f);
  std::vector<float> tail(static_cast<std::size_t>(kRate / 2), 0.0f);
  mixer.Mix(tail.data(), static_cast<int>(tail.size()), 1);
  EXPECT_FALSE(mixer.musicPlaying());
  EXPECT_EQ(tail.back(), 0.0f);
  std::vector<float> joined(out.end() - 2000, out.end());
  joined.insert(joined.end(), tail.begin(), tail.end());
  EXPECT_LT(LargestStep(joined), 0.05f);
}

TEST(VoiceMixer, UnknownMusicFadesTheLoopOutAndSaysSo) {
  VoiceMixer mixer(kRate);
  EXPECT_FALSE(mixer.SetMusic("no such loop", 1.0f));
  std::vector<float> out(1000, 0.0f);
  mixer.Mix(out.data(), 1000, 1);
  EXPECT_FALSE(mixer.musicPlaying());
  EXPECT_EQ(Peak(out), 0.0f);
}

}  // namespace
}  // namespace sweetshop::desktop
