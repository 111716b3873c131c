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

}  // namespace
}  // namespace sweetshop::desktop
