#include "script/vm/conversions.h"
#include "script/vm/value_widths.h"

#include "foundation/compiler_messages.h"
#include "foundation/dates.h"
#include "script/compiler/variable_area.h"
#include "script/vm/value_stack.h"
#include "script/vm/work_area_argument.h"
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

// Texts read as the kind of a field or a value: a field's width and
// decimals choose between integer and extended real.
TEST_F(Conversions, TextsBecomeValuesOfTheTemplatesKind) {
  const std::string yes(1, static_cast<char>(std::tolower(static_cast<unsigned char>(CompilerMessage(57)[0]))));
  struct Case {
    const char *what;
    void (*make)(CVar &);
    std::string text;
    uint8_t tag;
    long double number;  // integers and reals; the day, ms or logical otherwise
  } cases[] = {
      {"character field", [](CVar &c) { CVar::SetFieldRef(c, 1, 0, 10, 0); }, "abc", TAG_STRING, 0},
      {"date field", [](CVar &c) { CVar::SetFieldRef(c, 2, 0, 8, 0); }, "7/1/1996", TAG_DATE,
       static_cast<long double>(DayNumberFromParts(1996, 7, 1, false))},
      {"logical T", [](CVar &c) { CVar::SetLogical(c, 0); }, "t", TAG_LOGICAL, 1},
      {"logical local yes", [](CVar &c) { CVar::SetFieldRef(c, 4, 0, 1, 0); }, yes, TAG_LOGICAL, 1},
      {"logical F", [](CVar &c) { CVar::SetLogical(c, 1); }, "F", TAG_LOGICAL, 0},
      {"integer field, small", [](CVar &c) { CVar::SetFieldRef(c, 5, 0, 10, 0); }, "-99999999", TAG_INT, -99999999},
      {"integer field, large", [](CVar &c) { CVar::SetFieldRef(c, 5, 0, 10, 0); }, "100000000", TAG_FLOAT, 1e8L},
      {"numeric width 8", [](CVar &c) { CVar::SetFieldRef(c, 7, 0, 8, 0); }, "1234", TAG_INT, 1234},
      {"numeric width 10", [](CVar &c) { CVar::SetFieldRef(c, 7, 0, 10, 0); }, "1234", TAG_FLOAT, 1234},
      {"numeric with decimals", [](CVar &c) { CVar::SetFieldRef(c, 7, 0, 6, 2); }, "3.5", TAG_FLOAT, 3.5L},
      {"time", [](CVar &c) { CVar::SetTime(c, 0); }, "10:30:15", TAG_TIME, 37815000},
      {"integer, 8 characters", [](CVar &c) { CVar::SetInt(c, 0); }, "12345678", TAG_INT, 12345678},
      {"integer, 9 characters", [](CVar &c) { CVar::SetInt(c, 0); }, "123456789", TAG_FLOAT, 123456789},
      {"blank float", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_FLOAT, 0); }, "2", TAG_FLOAT, 2},
  };
  for (const Case &c : cases) {
    CVar templ, out;
    CVar::Init(templ);
    CVar::Init(out);
    c.make(templ);
    TextToTypedValue(c.text.c_str(), out, templ);
    ASSERT_EQ(out.tag, c.tag) << c.what;
    switch (out.tag) {
      case TAG_STRING:
        EXPECT_EQ(CVar::TextRecordOf(out)->text, c.text.c_str()) << c.what << ": the text itself, not a copy";
        break;
      case TAG_DATE: EXPECT_EQ(ValueToDate(out), static_cast<int32_t>(c.number)) << c.what; break;
      case TAG_TIME: EXPECT_EQ(ValueToTime(out), static_cast<int32_t>(c.number)) << c.what; break;
      case TAG_LOGICAL: EXPECT_EQ(ValueToLogical(out), static_cast<int>(c.number)) << c.what; break;
      default: EXPECT_EQ(ValueToFloat(out), c.number) << c.what; break;
    }
    CVar::Clear(out);
    CVar::Clear(templ);
  }
  CVar pointer, out;
  CVar::Init(pointer);
  CVar::Init(out);
  CVar::SetInt(out, 7);
  CVar::SetFunctionRef(pointer, 1, nullptr);
  TextToTypedValue("12", out, pointer);
  EXPECT_EQ(ValueToInt32(out), 7) << "a template of no text kind leaves out alone";
}

// What a built-in leaves in the scratch result cell becomes a value of its
// own on the stack, unchanged by a later scratch result.
TEST_F(Conversions, ResultsArePushedFromTheScratchCell) {
  CVar &scratch = *ScratchResultCell();
  CVar *const bottom = Registers().sp;
  CVar::SetInt(scratch, 42);
  PushIntFromScratch();
  CVar::SetFloat(scratch, 2.5L);
  PushFloatFromScratch();
  CVar::SetDateTime(scratch, 2451545, 1000);
  PushDateFromScratch();
  PushTimeFromScratch();
  PushDateTimeFromScratch();
  CVar::SetCString(scratch, "abcdef");
  PushStringFromScratch(3);
  CVar::SetDateTime(scratch, 1, 2);
  CVar::SetCString(scratch, "other");
  ASSERT_EQ(Registers().sp, bottom + 6);
  EXPECT_EQ(bottom[0].tag, TAG_INT);
  EXPECT_EQ(ValueToInt32(bottom[0]), 42);
  EXPECT_EQ(ValueToFloat(bottom[1]), 2.5L);
  EXPECT_EQ(bottom[2].tag, TAG_DATE);
  EXPECT_EQ(ValueToDate(bottom[2]), 2451545);
  EXPECT_EQ(bottom[3].tag, TAG_TIME);
  EXPECT_EQ(ValueToTime(bottom[3]), 1000);
  EXPECT_EQ(bottom[4].tag, TAG_DATETIME);
  EXPECT_EQ(ValueToDateTime(bottom[4]).day, 2451545);
  EXPECT_EQ(ValueToText(bottom[5]), "abc");
  EXPECT_EQ(ValueLength(bottom[5]), 3);
  while (Registers().sp > bottom) DropTop();
  CVar::Clear(scratch);
  int block = 0, second = 0;
  scratch.w0.block = &block;
  PushPointerPair(&second);
  EXPECT_EQ(Top().tag, TAG_POINTER_PAIR);
  EXPECT_EQ(Top().w0.block, &block);
  EXPECT_EQ(Top().w12.second, &second);
  --Registers().sp;  // the block is no registered one: nothing to release
  CVar::Init(scratch);
}

// Numbers taken as numbers: blanks set null-seen, other kinds raise 163.
TEST_F(Conversions, NumericPopsAndArgumentsKeepTheNumbersKind) {
  CVar *const bottom = Registers().sp;
  PushInt(5);
  PushFloat(1.25L);
  PushBlank(TAG_BLANK_FLOAT, 0);
  NullSeen = 0;
  const CVar blank = PopNumeric();
  EXPECT_EQ(blank.tag, TAG_BLANK_FLOAT);
  EXPECT_EQ(NullSeen, 1);
  NullSeen = 0;
  const CVar real = PopNumeric();
  EXPECT_EQ(real.tag, TAG_FLOAT);
  EXPECT_EQ(CVar::GetFloat(real), 1.25L);
  EXPECT_EQ(NullSeen, 0);
  PushLogical(1);
  Registers().argCursor = bottom;
  EXPECT_EQ(ArgNumeric().w0.n, 5);
  EXPECT_EQ(RaisedError([] { ArgNumeric(); }), 163);
  EXPECT_EQ(GetErrorText(), CompilerMessage(kExpectNumeric));
  while (Registers().sp > bottom) DropTop();
}

// An area argument on the stack is read and dropped; with no table layer
// every area is empty.
TEST_F(Conversions, AnAreaArgumentIsTakenFromTheStack) {
  CVar *const bottom = Registers().sp;
  PushInt(2);
  EXPECT_EQ(ResolveWorkArea(kAreaNumber), 1);
  EXPECT_EQ(Registers().sp, bottom) << "the argument is dropped";
  PushInt(2);
  EXPECT_EQ(RaisedError([] { ResolveWorkArea(0); }), 34);
  EXPECT_EQ(GetErrorText(), "2");
  while (Registers().sp > bottom) DropTop();
}

// Names that read as work areas cannot be aliases.
TEST_F(Conversions, NamesOfWorkAreasAreNoAliases) {
  const struct {
    const char *name;
    bool strict;
    int answer;
  } cases[] = {
      {"B", true, 0},      {"b", false, 0},       {"K", true, 1},       {"K", false, 1},
      {"_1", true, 0},     {"sql_228", true, 0},  {"SQL_229", true, 1}, {"SQL_0", true, 1},
      {"_", true, 1},      {"_12x", false, 1},    {"9lives", false, 0}, {"9lives", true, 1},
      {"SQL_99999999999999999999", true, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(IsNotWorkAreaAlias(c.name, c.strict), c.answer) << c.name << " " << c.strict;
}

}  // namespace
