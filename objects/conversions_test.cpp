#include "script/vm/conversions.h"
#include "script/vm/value_widths.h"

#include "foundation/compiler_messages.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

namespace {

using Conversions = ScriptRuntimeTest;

TEST_F(Conversions, FloatsBecomeIntegersTowardZero) {
  CVar cell;
  CVar::Init(cell);
  const struct {
    long double value;
    int32_t integer;
  } cases[] = {{2.9L, 2}, {-2.9L, -2}, {0.5L, 0}, {2147483647.0L, 2147483647}, {1e20L, INT32_MIN}};
  for (const auto &c : cases) {
    CVar::SetFloat(cell, c.value);
    EXPECT_EQ(ValueToInt32(cell), c.integer) << static_cast<double>(c.value);
  }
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

TEST_F(Conversions, WidthsOfValuesAsText) {
  struct Case {
    const char *what;
    void (*make)(CVar &);
    int32_t text;     // TextWidth
    int32_t display;  // DisplayWidth; -1: no text, error 163
  } cases[] = {
      {"character field", [](CVar &c) { CVar::SetFieldRef(c, 1, 0, 12, 0); }, 12, 12},
      {"string", [](CVar &c) { CVar::SetCString(c, "abcd"); }, 4, 4},
      {"logical", [](CVar &c) { CVar::SetLogical(c, 1); }, 1, -1},
      {"date", [](CVar &c) { CVar::SetDate(c, 2450000); }, 8, -1},
      {"time", [](CVar &c) { CVar::SetTime(c, 1000); }, 8, -1},
      {"date and time", [](CVar &c) { CVar::SetDateTime(c, 2450000, 1000); }, 17, -1},
      {"integer", [](CVar &c) { CVar::SetInt(c, 42); }, 10, -1},
      {"float with 18 places", [](CVar &c) { CVar::SetFloat(c, 1.5L); }, 10 + 1 + 18, -1},
      {"function reference", [](CVar &c) { CVar::SetFunctionRef(c, 1, nullptr); }, 0, -1},
  };
  const int32_t decimals = GetRuntimeSettings().decimals;
  for (const Case &c : cases) {
    CVar cell;
    CVar::Init(cell);
    c.make(cell);
    EXPECT_EQ(TextWidth(cell), c.text) << c.what;
    if (c.display >= 0)
      EXPECT_EQ(DisplayWidth(cell), c.display) << c.what;
    else
      EXPECT_EQ(RaisedError([&] { DisplayWidth(cell); }), 163) << c.what;
    EXPECT_EQ(GetRuntimeSettings().decimals, decimals) << c.what << ": the setting came back";
    CVar::Clear(cell);
  }
}

}  // namespace
