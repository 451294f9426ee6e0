// Engine dates, times and timestamps: the calendar's edges (year 1, leap
// days, 9999), the years-since-1900 form in which the system passes a
// table's last-update year, and the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "platform/engine/include/corda/engine.h"

namespace {

TEST(EngineDates, EncodeAndDecode) {
  struct Case {
    uint16_t month, day;
    int16_t year;
    int32_t date;
  } cases[] = {
      {1, 1, 1, 1},                   // the first day
      {12, 31, 1, 365},
      {1, 1, 2, 366},
      {3, 1, 4, 1156},                // the day after year 4's leap day
      {2, 29, 4, 1155},
      {12, 31, 0, 0},                 // year 0 counts 0 and below
      {1, 1, 0, -365},                // ... and is a leap year
      {2, 28, 1900, 693654},          // 1900 is no leap year
      {3, 1, 1900, 693655},
      {2, 29, 2000, 730179},          // 2000 is one
      {12, 31, 1999, 730119},
      {1, 1, 1970, 719163},
      {12, 31, 9999, 3652059},        // the last day
      {7, 14, 126, 45850},            // a header's years since 1900, passed unbiased
  };
  for (const auto &c : cases) {
    int32_t date = 0;
    ASSERT_EQ(EngineEncodeDate(c.month, c.day, c.year, &date), kEngOk) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(date, c.date) << c.year << "-" << c.month << "-" << c.day;
    uint16_t month = 0, day = 0;
    int16_t year = 0;
    ASSERT_EQ(EngineDecodeDate(c.date, &month, &day, &year), kEngOk);
    EXPECT_EQ(std::make_tuple(month, day, year), std::make_tuple(c.month, c.day, c.year)) << c.date;
  }
}

TEST(EngineDates, InvalidDatesAreRefused) {
  struct Case {
    uint16_t month, day;
    int16_t year;
  } cases[] = {{2, 29, 1900}, {2, 30, 2000}, {4, 31, 2024}, {13, 1, 2024}, {0, 1, 2024},
               {1, 0, 2024},  {1, 1, -1},    {1, 1, 10000}};
  for (const auto &c : cases) {
    int32_t date = 0;
    EXPECT_EQ(EngineEncodeDate(c.month, c.day, c.year, &date), kEngInvalidDate) << c.year << "-" << c.month;
  }
  uint16_t month, day;
  int16_t year;
  EXPECT_EQ(EngineDecodeDate(3652060, &month, &day, &year), kEngInvalidDate) << "the day after 9999-12-31";
  EXPECT_EQ(EngineDecodeDate(-366, &month, &day, &year), kEngInvalidDate) << "the day before year 0";
}

TEST(EngineDates, TimesAndTimestamps) {
  uint32_t time = 0;
  ASSERT_EQ(EngineEncodeTime(23, 59, 59999, &time), kEngOk);
  EXPECT_EQ(time, 86399999u);
  uint16_t hour, minute, ms;
  ASSERT_EQ(EngineDecodeTime(time, &hour, &minute, &ms), kEngOk);
  EXPECT_EQ(std::make_tuple(hour, minute, ms), std::make_tuple(23, 59, 59999));
  EXPECT_EQ(EngineEncodeTime(24, 0, 0, &time), kEngInvalidTime);
  EXPECT_EQ(EngineEncodeTime(0, 60, 0, &time), kEngInvalidTime);
  EXPECT_EQ(EngineEncodeTime(0, 0, 60000, &time), kEngInvalidTime);
  EXPECT_EQ(EngineDecodeTime(86400000, &hour, &minute, &ms), kEngInvalidTime);

  // date * 86,400,000 + ms: the Paradox form.
  double stamp = 0;
  ASSERT_EQ(EngineEncodeTimestamp(730179, 45000123, &stamp), kEngOk);
  EXPECT_EQ(stamp, 730179.0 * 86400000 + 45000123);
  int32_t date = 0;
  ASSERT_EQ(EngineDecodeTimestamp(stamp, &date, &time), kEngOk);
  EXPECT_EQ(date, 730179);
  EXPECT_EQ(time, 45000123u);
  EXPECT_EQ(EngineEncodeTimestamp(1, 86400000, &stamp), kEngInvalidTime);
  EXPECT_EQ(EngineDecodeTimestamp(3652060.0 * 86400000, &date, &time), kEngInvalidDate);
  EXPECT_EQ(EngineDecodeTimestamp(std::numeric_limits<double>::quiet_NaN(), &date, &time), kEngInvalidDate);
}

}  // namespace
