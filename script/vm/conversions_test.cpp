/*
 * These tests fix what the value conversions promise for numbers, blanks, wrong kinds and
 * date-times. Each one sets up a single cell, converts it and checks the answer together with the
 * side effects, which are the NullSeen flag or the raised error and its text. NullSeen is shared
 * by all conversions, so the blank test resets it before each call it checks.
 */
#include "script/vm/conversions.h"

#include "foundation/compiler_messages.h"
#include "foundation/runtime_error.h"
#include "tests/support/runtime_error_capture.h"
#include "tests/support/script_runtime.h"

#include <gtest/gtest.h>

namespace {

using Conversions = ScriptRuntimeTest;

TEST_F(Conversions, FloatsBecomeIntegersTowardZero) {
  CVar cell;
  CVar::Init(cell);
  // The last two rows mark the edge of the range: 2147483647 still converts exactly, while 1e20
  // does not fit and gives INT32_MIN.
  const struct {
    long double value;
    int32_t integer;
  } cases[] = {{2.9L, 2}, {-2.9L, -2}, {0.5L, 0}, {2147483647.0L, 2147483647}, {1e20L, INT32_MIN}};
  for (const auto &c : cases) {
    CVar::SetFloat(cell, c.value);
    EXPECT_EQ(ValueToInt32(cell), c.integer) << static_cast<double>(c.value);
  }
  // The 16-bit form keeps the low half of the integer, so 0x12345 becomes 0x2345 without an error.
  CVar::SetInt(cell, 0x12345);
  EXPECT_EQ(ValueToInt16(cell), 0x2345);
}

TEST_F(Conversions, BlanksSetTheNullSeenFlag) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetBlank(cell, TAG_BLANK_INT, 0);
  NullSeen = 0;
  EXPECT_EQ(ValueToInt32(cell), 0);
  EXPECT_EQ(NullSeen, 1);
  CVar::SetBlank(cell, TAG_NULL, 0);
  NullSeen = 0;
  EXPECT_EQ(ValueToLogical(cell), 0);
  EXPECT_EQ(NullSeen, 1);
  NullSeen = 0;
  // A null read as a date gives the blank day, not the plain 0 of the other conversions.
  EXPECT_EQ(ValueToDate(cell), kBlankDay);
  EXPECT_EQ(NullSeen, 1);
  CVar::SetInt(cell, 5);
  NullSeen = 0;
  ValueToInt32(cell);
  EXPECT_EQ(NullSeen, 0);
}

TEST_F(Conversions, AValueOfTheWrongKindRaisesATypeErrorNamingTheExpectedKind) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetInt(cell, 5);
  const struct {
    int (*convert)(CVar &);
    int message;
  } cases[] = {
      {[](CVar &c) { ValueToString(c); return 0; }, kExpectString},
      {[](CVar &c) { return ValueToLogical(c); }, kExpectLogical},
      {[](CVar &c) { return ValueToDate(c); }, kExpectDate},
      {[](CVar &c) { return ValueToTime(c); }, kExpectTime},
      {[](CVar &c) { ValueToObject(c); return 0; }, kExpectObject},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RaisedError([&] { c.convert(cell); }), 163) << c.message;
    EXPECT_EQ(GetErrorText(), CompilerMessage(c.message));
  }
  // An integer is a valid number, so the numeric case needs a logical cell to fail.
  CVar::SetLogical(cell, 1);
  EXPECT_EQ(RaisedError([&] { ValueToFloat(cell); }), 163);
  EXPECT_EQ(GetErrorText(), CompilerMessage(kExpectNumeric));
}

TEST_F(Conversions, DatesAndTimesReadTheirPartsOfADateTime) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetDateTime(cell, 2451545, 1000);
  EXPECT_EQ(ValueToDate(cell), 2451545);
  EXPECT_EQ(ValueToTime(cell), 1000);
  EXPECT_EQ(ValueToDateTime(cell).ms, 1000);
  CVar::Clear(cell);
}

}  // namespace
