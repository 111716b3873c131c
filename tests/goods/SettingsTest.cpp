// Pile spacing and the short money and time texts.

#include "goods/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sweetshop {
namespace {

TEST(Settings, GoodsStackAt045TrashAt015AndNothingOrUnknownKindsAtZero) {
  struct Case {
    ItemType type;
    float spacing;
  };
  // The last two values, 10 and -1, lie just outside the known kinds and must give zero spacing
  // like Nothing does.
  const Case cases[] = {
      {ItemType::Nothing, 0.0f},         {ItemType::Bread, 0.45f},
      {ItemType::Trash, 0.15f},          {ItemType::IceCream, 0.45f},
      {ItemType::Cake, 0.45f},           {ItemType::PinkCake, 0.45f},
      {ItemType::Macaron, 0.45f},        {ItemType::StrawberryBread, 0.45f},
      {ItemType::SpecialMacaron, 0.45f}, {ItemType::Pudding, 0.45f},
      {static_cast<ItemType>(10), 0.0f}, {static_cast<ItemType>(-1), 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Settings::GetItemDistance(c.type), c.spacing) << static_cast<int>(c.type);
}

TEST(Settings, WholeMoneyTextShortensThousandsAndMillionsRoundingDown) {
  struct Case {
    std::int32_t money;
    const char* text;
  };
  // Whole units are cut off and not rounded, so 1999 gives 1K and the largest value gives 2147M.
  // Negative amounts are written out in full, down to the lowest value, which has no positive
  // counterpart.
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1K"},
      {1999, "1K"},
      {999999, "999K"},
      {1000000, "1M"},
      {2345678, "2M"},
      {-5, "-5"},
      {-123456, "-123456"},
      {std::numeric_limits<std::int32_t>::max(), "2147M"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(Settings::ChangeMoneyTxt(c.money), c.text) << c.money;
}

TEST(Settings, DecimalMoneyTextUsesFixedDecimalsAboveTheThresholds) {
  struct Case {
    float money;
    std::int32_t num;
    const char* text;
  };
  // The unit is chosen before rounding: 999999 is still thousands and reads 1000.0K, while
  // 999999.5 already counts as millions. Likewise 999.5 becomes 0.9995 thousand and rounds to
  // 1.0K. A negative number of decimals acts like 0, and 50 is held at 9.
  const Case cases[] = {
      {1500.0f, 1, "1.5K"},   {2345678.0f, 2, "2.35M"}, {12.5f, 2, "12.5"},
      {999.5f, 1, "1.0K"},    {999.0f, 1, "999"},       {999999.0f, 1, "1000.0K"},
      {999999.5f, 1, "1.0M"}, {-2000.0f, 1, "-2000"},   {0.1f, 3, "0.1"},
      {1234.0f, 0, "1K"},     {1500.0f, -3, "2K"},      {1500.0f, 50, "1.500000000K"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Settings::ChangeMoneyTxt(c.money, c.num), c.text) << c.money << " " << c.num;
}

TEST(Settings, DecimalMoneyTextOfSpecialFloatsIsTheirName) {
  EXPECT_EQ(Settings::ChangeMoneyTxt(std::numeric_limits<float>::quiet_NaN(), 1), "NaN");
  EXPECT_EQ(Settings::ChangeMoneyTxt(std::numeric_limits<float>::infinity(), 1), "Infinity");
  EXPECT_EQ(Settings::ChangeMoneyTxt(-std::numeric_limits<float>::infinity(), 1), "-Infinity");
}

TEST(Settings, TimeTextIsMinutesAndSecondsWithoutAnHourField) {
  struct Case {
    float time;
    const char* text;
  };
  // Minutes run on past the hour: 3725 = 62 x 60 + 5. Fractions of a second are dropped, a
  // negative time puts the sign on both parts, and NaN reads as zero.
  const Case cases[] = {
      {0.0f, "00m 00s"},     {125.0f, "02m 05s"},
      {59.9f, "00m 59s"},    {3725.0f, "62m 05s"},
      {60.0f, "01m 00s"},    {-125.0f, "-02m -05s"},
      {6000.0f, "100m 00s"}, {std::numeric_limits<float>::quiet_NaN(), "00m 00s"},
  };
  for (const Case& c : cases) EXPECT_EQ(Settings::ChangeTimeTxt(c.time), c.text) << c.time;
}

TEST(Settings, TimeTextOfHugeValuesHoldsTheMinutesAtTheirLimit) {
  // Only the minutes are compared, which are the first 11 characters here and 12 with a minus
  // sign. The seconds of so large a float are left open, except for infinity, where they are 00.
  EXPECT_EQ(Settings::ChangeTimeTxt(1e30f).substr(0, 11), "2147483647m");
  EXPECT_EQ(Settings::ChangeTimeTxt(std::numeric_limits<float>::infinity()), "2147483647m 00s");
  EXPECT_EQ(Settings::ChangeTimeTxt(-1e30f).substr(0, 12), "-2147483648m");
}

}  // namespace
}  // namespace sweetshop
