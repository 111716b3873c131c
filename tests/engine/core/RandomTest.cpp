/*
 * Checks the random source for repeatable output and for its bounds and evenness. Fixed seeds make
 * each test give the same result on every run, so the statistical limits cannot fail by chance
 * from one run to the next. Most tests use a generator of their own; the last one reseeds the
 * shared global source and compares it with a local one.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace sweetshop {
namespace {

TEST(Random, SameSeedGivesTheSameNumbersOnEveryPlatform) {
  // Pinned outputs: a change here breaks every recorded --seed run.
  Random random(20261223);
  // The draws below derive from these same bits, as each reseeding returns to this first number.
  EXPECT_EQ(random.NextBits(), 0xdb5e6ec9e632c7c1ULL);
  EXPECT_EQ(random.NextBits(), 0x1018fdeaa6b3886eULL);
  EXPECT_EQ(random.NextBits(), 0x989f69e7687b9c45ULL);

  random.Seed(20261223);
  std::vector<int> digits;
  for (int i = 0; i < 12; ++i) digits.push_back(random.Range(0, 10));
  // The first digit is the high 32 bits scaled to the span: 0xdb5e6ec9 / 2^32 is about 0.857,
  // times 10 gives 8. A remainder or the low bits would give other digits, so changing the method
  // breaks this list even if the raw bits stay the same.
  EXPECT_EQ(digits, (std::vector<int>{8, 0, 5, 7, 1, 6, 9, 6, 0, 6, 1, 2}));

  random.Seed(20261223);
  EXPECT_EQ(random.Range(INT_MIN, INT_MAX), 1532915400);
  EXPECT_EQ(random.Range(INT_MIN, INT_MAX), -1877410327);

  random.Seed(20261223);
  // 14376558 is 0xdb5e6e, the top 24 bits of the first number, over 2^24. A float holds 24 bits
  // exactly, so the comparison can be exact.
  EXPECT_EQ(random.Value(), 14376558.0F / 16777216.0F);
}

TEST(Random, ReseedingRestartsTheSequenceAndOtherSeedsDiffer) {
  Random a(7);
  Random b(8);
  std::array<std::uint64_t, 8> first{};
  for (auto& bits : first) bits = a.NextBits();
  a.Seed(7);
  int same = 0;
  for (std::uint64_t bits : first) {
    EXPECT_EQ(a.NextBits(), bits);
    // Compares the two seeds position by position, so b must draw once for each draw of a.
    same += b.NextBits() == bits ? 1 : 0;
  }
  EXPECT_EQ(same, 0);
}

TEST(Random, IntRangeStaysWithinItsBoundsForEverySpan) {
  struct Case {
    int min, maxExclusive;
  };
  // The spans run from a single value to 2^32 - 1, which does not fit in an int, so computing
  // maxExclusive - min in int would overflow for the widest ones.
  const Case cases[] = {
      {0, 1},
      {-3, 3},
      {INT_MIN, INT_MAX},
      {INT_MIN, INT_MIN + 1},
      {INT_MAX - 1, INT_MAX},
      {INT_MIN, 0},
      {0, INT_MAX},
      {-1, 0},
      {1, 4},
      {INT_MIN, INT_MIN + 3},
  };
  Random random(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.maxExclusive << ")");
    // Start at the opposite extremes, so the first draw replaces both.
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (int i = 0; i < 20000; ++i) {
      int value = random.Range(c.min, c.maxExclusive);
      ASSERT_GE(value, c.min);
      ASSERT_LT(value, c.maxExclusive);
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
    }
    // Both ends of small spans are reached; wide spans reach near both ends.
    const double span = static_cast<double>(c.maxExclusive) - c.min;
    // For [1, 4) the span is 3: the lowest may be at most 0.03 above 1, so it must be 1, and the
    // highest at least 1.97 above it, so it must be 3. For the widest range the limits are 1% of
    // the span from either end.
    EXPECT_LE(lowest - static_cast<double>(c.min), span * 0.01);
    EXPECT_GE(highest - static_cast<double>(c.min), span * 0.99 - 1);
  }
}

TEST(Random, EmptyOrReversedRangeAnswersMin) {
  struct Case {
    int min, maxExclusive;
  };
  // Includes the reversed pair of extremes, where the difference would overflow an int. The answer
  // is min even when min is the larger of the two.
  const Case cases[] = {{5, 5}, {5, 3}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
  Random random(2);
  for (const Case& c : cases) EXPECT_EQ(random.Range(c.min, c.maxExclusive), c.min);
}

TEST(Random, FloatRangeAndValueStayWithinTheirBounds) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  // low and high are the bounds the result must keep. They differ from min and max for infinite
  // input, which is limited to the largest finite floats.
  struct Case {
    float min, max, low, high;
  };
  // From -kMax to kMax the difference itself overflows to infinity, so a plain min + (max - min) *
  // x would fail the isfinite check. The tiny range would show a result rounded to 0.
  const Case cases[] = {
      {0.0F, 1.0F, 0.0F, 1.0F},   {-5.0F, -2.0F, -5.0F, -2.0F},     {-kMax, kMax, -kMax, kMax},
      {-kInf, kInf, -kMax, kMax}, {1e-30F, 2e-30F, 1e-30F, 2e-30F},
  };
  Random random(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
    for (int i = 0; i < 10000; ++i) {
      float value = random.Range(c.min, c.max);
      ASSERT_TRUE(std::isfinite(value));
      ASSERT_GE(value, c.low);
      ASSERT_LE(value, c.high);
    }
  }
  EXPECT_EQ(random.Range(2.0F, 2.0F), 2.0F);
  EXPECT_EQ(random.Range(3.0F, 1.0F), 3.0F);
  // Every ordered comparison with NaN is false, so a test for max <= min alone would let it
  // through. The answer is min here as well.
  EXPECT_EQ(random.Range(3.0F, std::numeric_limits<float>::quiet_NaN()), 3.0F);

  float lowest = 1.0F;
  float highest = 0.0F;
  for (int i = 0; i < 100000; ++i) {
    float value = random.Value();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_GE(lowest, 0.0F);
  // Strictly below 1, which callers rely on when they scale the value to an index, as the test of
  // uniformity does with tenths.
  EXPECT_LT(highest, 1.0F);
  EXPECT_GT(highest, 0.999F);
  EXPECT_LT(lowest, 0.001F);
}

// Pearson's chi-square of counts against equal expectations.
double ChiSquare(const std::vector<int>& counts, int draws) {
  // With 100000 draws in 10 bins this is 10000, and a bin that is off by 100 adds 100 * 100 /
  // 10000 = 1 to the sum.
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0;
  for (int count : counts) sum += (count - expected) * (count - expected) / expected;
  return sum;
}

TEST(Random, DrawsAreRoughlyUniform) {
  constexpr int kDraws = 100000;
  Random random(4);

  std::vector<int> digits(10);
  for (int i = 0; i < kDraws; ++i) ++digits[static_cast<std::size_t>(random.Range(0, 10))];
  EXPECT_LT(ChiSquare(digits, kDraws), 27.88) << "9 degrees of freedom, p = 0.001";

  std::vector<int> tenths(10);
  for (int i = 0; i < kDraws; ++i) ++tenths[static_cast<std::size_t>(random.Value() * 10.0F)];
  EXPECT_LT(ChiSquare(tenths, kDraws), 27.88);

  // A span of 3 * 2^30: reducing 32 random bits modulo the span would make the first third
  // twice as likely as each of the others.
  constexpr long long kThird = 1LL << 30;
  const int min = INT_MIN;
  // Computed in long long, because 3 * 2^30 does not fit in an int. The result, 2^30, does.
  const int maxExclusive = static_cast<int>(INT_MIN + 3 * kThird);
  std::vector<int> thirds(3);
  for (int i = 0; i < kDraws; ++i) {
    // The offset reaches 3 * 2^30 - 1, beyond an int, so the subtraction is widened first. Divided
    // by 2^30 it gives a bin of 0, 1 or 2.
    long long offset = static_cast<long long>(random.Range(min, maxExclusive)) - min;
    ++thirds[static_cast<std::size_t>(offset / kThird)];
  }
  EXPECT_LT(ChiSquare(thirds, kDraws), 13.82) << "2 degrees of freedom, p = 0.001";
}

TEST(Random, SeedingTheGlobalSourceRepeatsARun) {
  Random::SeedGlobal(99);
  std::vector<int> run;
  // The draws are taken in one go after seeding, as any other use of the global source in between
  // would shift the sequence.
  for (int i = 0; i < 16; ++i) run.push_back(Random::Global().Range(0, 1000));
  Random expected(99);
  for (int value : run) EXPECT_EQ(value, expected.Range(0, 1000));
}

}  // namespace
}  // namespace sweetshop
