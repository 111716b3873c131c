// Calendar dates and the time-stamp helpers, in a fixed time zone.

#include "util/CommonTools.h"
#include "util/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace sweetshop {
namespace {

// Runs a test in a POSIX time zone (no zone database needed) and restores the old one.
class DateTime_InAZone : public ::testing::Test {
 protected:
  // May be called several times in one test. Only the first call records the old TZ, so a second
  // call cannot store the test's own zone as the one to restore.
  void UseZone(const char* zone) {
    if (!saved_) {
      const char* old = std::getenv("TZ");
      // The value is copied into a string because setenv may invalidate the pointer from getenv.
      // An unset TZ fills saved_ too, so the first-call check holds, and hadZone_ tells it apart
      // from a TZ that was set but empty.
      saved_ = old ? std::optional<std::string>(old) : std::optional<std::string>(std::string());
      hadZone_ = old != nullptr;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  void TearDown() override {
    // A test that never called UseZone has nothing to put back.
    if (!saved_) return;
    if (hadZone_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
  bool hadZone_ = false;
};

TEST_F(DateTime_InAZone, TheDefaultDateIsTheUnixEpochInTheLocalZone) {
  // POSIX zones count westward, so "CST-8" is eight hours ahead of UTC and stamp 0 reads 08:00
  // local time.
  UseZone("CST-8");
  EXPECT_EQ(CommonTools::DefaultDateTime(), (DateTime{1970, 1, 1, 8, 0, 0}));
  EXPECT_EQ(CommonTools::DefaultTimeStamp(), 0);
  EXPECT_EQ(CommonTools::ConvertTimeStamp(DateTime{1970, 1, 2, 8, 0, 0}), 86400);

  UseZone("EST5");
  // Five hours behind UTC, the epoch falls at 19:00 on the day before; local midnight then comes 5
  // * 3600 = 18000 seconds after it.
  EXPECT_EQ(CommonTools::DefaultDateTime(), (DateTime{1969, 12, 31, 19, 0, 0}));
  EXPECT_EQ(CommonTools::ConvertTimeStamp(DateTime{1970, 1, 1, 0, 0, 0}), 5 * 3600);
}

TEST_F(DateTime_InAZone, AStampAndBackGivesTheSameDateToTheSecond) {
  UseZone("CST-8");
  // Leap days, both ends of the calendar and dates before the epoch, whose stamps are negative.
  const DateTime dates[] = {
      {1970, 1, 1, 8, 0, 0},      {2024, 2, 29, 23, 59, 59},  {2000, 2, 29, 12, 0, 1},
      {1900, 3, 1, 0, 0, 0},      {2100, 12, 31, 23, 59, 59}, {1, 1, 1, 0, 0, 0},
      {9999, 12, 31, 23, 59, 59}, {1969, 12, 31, 23, 59, 59},
  };
  for (const DateTime& d : dates) {
    ASSERT_TRUE(d.IsValid());
    EXPECT_EQ(CommonTools::ConvertDateTime(CommonTools::ConvertTimeStamp(d)), d)
        << d.year << "-" << d.month;
  }
  EXPECT_EQ(CommonTools::ConvertDateTime(1), (DateTime{1970, 1, 1, 8, 0, 1}));
  // Local midnight of 1970-01-01 is stamp -28800 here, so one second less is the last second of
  // 1969.
  EXPECT_EQ(CommonTools::ConvertDateTime(-8 * 3600 - 1), (DateTime{1969, 12, 31, 23, 59, 59}));
}

TEST_F(DateTime_InAZone, StampsBeyondTheCalendarAreHeldAtItsEnds) {
  UseZone("UTC0");
  EXPECT_EQ(CommonTools::ConvertDateTime(std::numeric_limits<std::int64_t>::max()),
            (DateTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(CommonTools::ConvertDateTime(std::numeric_limits<std::int64_t>::min()),
            (DateTime{1, 1, 1, 0, 0, 0}));
}

TEST(DateTime, SameDayComparesTheCalendarDayOnly) {
  // Two minutes apart, yet midnight lies between them.
  EXPECT_FALSE(CommonTools::IsSameDay({2024, 5, 1, 23, 59, 0}, {2024, 5, 2, 0, 1, 0}));
  EXPECT_TRUE(CommonTools::IsSameDay({2024, 5, 1, 0, 0, 0}, {2024, 5, 1, 23, 59, 59}));
  EXPECT_FALSE(CommonTools::IsSameDay({2023, 5, 1, 0, 0, 0}, {2024, 5, 1, 0, 0, 0}));
}

TEST(DateTime, ValidityFollowsTheGregorianLeapYears) {
  struct Case {
    DateTime date;
    bool valid;
  };
  // 1900 divides by 100 but not by 400 and has no 29 February; 2000 divides by 400 and has one.
  const Case cases[] = {
      {{2024, 2, 29, 0, 0, 0}, true},  {{2023, 2, 29, 0, 0, 0}, false},
      {{1900, 2, 29, 0, 0, 0}, false}, {{2000, 2, 29, 0, 0, 0}, true},
      {{2024, 4, 31, 0, 0, 0}, false}, {{2024, 13, 1, 0, 0, 0}, false},
      {{2024, 1, 1, 24, 0, 0}, false}, {{0, 1, 1, 0, 0, 0}, false},
      {{10000, 1, 1, 0, 0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.date.IsValid(), c.valid) << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

TEST(DateTime, FieldsOutOfRangeCarryOverInsteadOfFailing) {
  EXPECT_EQ((DateTime{2024, 13, 1, 0, 0, 0}).SecondsSinceYearOne(),
            (DateTime{2025, 1, 1, 0, 0, 0}).SecondsSinceYearOne());
  EXPECT_EQ((DateTime{2024, 0, 1, 0, 0, 0}).SecondsSinceYearOne(),
            (DateTime{2023, 12, 1, 0, 0, 0}).SecondsSinceYearOne());
  // Day 0 is the day before the first: 29 February, as 2024 is a leap year.
  EXPECT_EQ((DateTime{2024, 3, 0, 0, 0, 0}).SecondsSinceYearOne(),
            (DateTime{2024, 2, 29, 0, 0, 0}).SecondsSinceYearOne());
  // Absurd values stay defined (no overflow): the fields are 32-bit, the sums 64-bit.
  const DateTime absurd{
      std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
      std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  // The year alone is worth about 6.8e16 seconds, so a plain 64-bit sum with the largest stamp
  // would overflow; the result has to stop at the calendar's end.
  EXPECT_EQ(absurd.AddSeconds(std::numeric_limits<std::int64_t>::max()),
            (DateTime{9999, 12, 31, 23, 59, 59}));
}

TEST(DateTime, LocalTimeOfTheSystemClockIsAValidDate) {
  EXPECT_TRUE(DateTime::Now().IsValid());
  // The clock is read twice and may tick in between, so only the year is compared.
  EXPECT_EQ(CommonTools::ConvertDateTime(CommonTools::ConvertTimeStamp(DateTime::Now())).year,
            DateTime::Now().year);
}

}  // namespace
}  // namespace sweetshop
