// Native functions called from scripts: each type code's conversion of
// arguments and results, by-reference write-back, variable arguments, count
// and type errors, a function redeclared while it runs, and the lean forms of
// call (over the argument cells, in words) keeping the general call's rules.
#include "objects/extern_function.h"

#include "objects/builtin_registry.h"
#include "objects/method_arguments.h"
#include "foundation/database_layer_services.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <string>

namespace {
// ---- Built-in functions of the tests, one per conversion shown ----
int32_t Echo(int32_t n) { return n; }
uint32_t EchoUnsigned(uint32_t n) { return n; }
void Bump(int32_t *n) {
  if (n) *n += 1;
}
void Halve(double *x) { *x /= 2; }
void Shout(char *text) {
  for (char *c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}
int32_t Widen(int8_t a, uint8_t b, int16_t c, uint16_t d) { return a + b + c + d; }
int32_t Pick(int32_t n, int32_t flag) { return flag ? n : -n; }
int32_t TagOf(const CVar *cell) { return cell->tag; }
long double Mix(int16_t small, double d, int32_t flag, long double x, uint8_t c) {
  return small + d + (flag ? 1000 : 0) + x + c;
}
// Right to left with variable arguments: the declared argument, then the
// number of further ones, then each further one as a value cell.
const char *Tally(int32_t first, int32_t extra, ...) {
  static std::string text;
  text = std::to_string(first) + ":" + std::to_string(extra);
  va_list cells;
  va_start(cells, extra);
  for (int i = 0; i < extra; ++i) text += ":" + std::to_string(va_arg(cells, CVar *)->tag);
  va_end(cells);
  return text.c_str();
}
void RaiseOutOfRange() { RaiseError(192); }
// A pointer result read through: none, or a number the function keeps.
int32_t *Counter(int32_t give) {
  static int32_t counter = 41;
  return give ? &counter : nullptr;
}
// Declares its own name anew while it runs, as a script function that
// native code calls back may do.
constexpr int32_t redeclareTypes[] = {kTypeInt32, kTypeInt32Ref};
int32_t Redeclare(int32_t *n) {
  *n += 1;
  DeclareNativeFunction("Redeclare", kCallLeftToRight, NativeEntryOf(&Redeclare), 2, redeclareTypes, 0, 0);
  return 7;
}
// The same, called in words and through a direct form.
constexpr int32_t redeclareInWordsTypes[] = {kTypeInt32, kTypeInt32};
int32_t RedeclareInWords(int32_t n) {
  DeclareNativeFunction("RedeclareInWords", kCallLeftToRight, NativeEntryOf(&RedeclareInWords), 2,
                        redeclareInWordsTypes, 0, 0);
  return n * 2;
}
constexpr int32_t redeclareDirectTypes[] = {kTypeValue};
void RedeclareDirect(CVar &result, const CMethodArguments &arguments);
NativeEntry RedeclareDirectEntry() { return VarArgsValueFunction<&RedeclareDirect>(); }
void RedeclareDirect(CVar &result, const CMethodArguments &arguments) {
  DeclareNativeFunction("RedeclareDirect", kCallRightToLeft, RedeclareDirectEntry(), 1,
                        redeclareDirectTypes, 0, 1);
  CVar::SetInt(result, arguments.Count());
}

// A built-in over its argument cells, as the argument templates make them:
// each cell as it arrives, its tag and its value.
void Cells(CVar &result, const CMethodArguments &arguments) {
  std::string text;
  for (const CVar *cell : arguments.Cells()) {
    text += (text.empty() ? "" : " ") + std::to_string(cell->tag) + ":";
    text += CVar::IsStringTag(cell->tag) ? std::string(ArgumentText(*cell)) : std::to_string(ValueToInt32(*cell));
  }
  CVar::SetCString(result, text.c_str());
}

// Make session n current, as a function that opens or selects a session
// does: over the argument cells, in words, and one that raises afterwards.
// Each notes the session current once it switched.
int32_t sessionInside = -1;
void SwitchTo(int32_t n) {
  DatabaseLayerServices().SwitchSession(n);
  sessionInside = DatabaseLayerServices().CurrentSession();
}
void SwitchOver(CVar &, const CMethodArguments &arguments) { SwitchTo(ValueToInt32(arguments[0])); }
void SwitchInWords(int32_t n) { SwitchTo(n); }
void SwitchThenRaise(int32_t n) {
  SwitchTo(n);
  RaiseError(192);
}

constexpr int32_t echoTypes[] = {kTypeInt32, kTypeInt32};
constexpr int32_t echoUnsignedTypes[] = {kTypeUInt32, kTypeUInt32};
constexpr int32_t bumpTypes[] = {kTypeVoid, kTypeInt32Ref};
constexpr int32_t halveTypes[] = {kTypeVoid, kTypeDoubleRef};
constexpr int32_t shoutTypes[] = {kTypeVoid, kTypeText};
constexpr int32_t pickTypes[] = {kTypeInt32, kTypeInt32, kTypeLogical};
constexpr int32_t tagOfTypes[] = {kTypeInt32, kTypeValue};
constexpr int32_t widenTypes[] = {kTypeInt32, kTypeInt8, kTypeUInt8, kTypeInt16, kTypeUInt16};
constexpr int32_t mixTypes[] = {kTypeLongDouble, kTypeInt16, kTypeDouble, kTypeLogical, kTypeLongDouble, kTypeUInt8};
constexpr int32_t tallyTypes[] = {kTypeText, kTypeInt32};
constexpr int32_t failTypes[] = {kTypeVoid};
constexpr int32_t counterTypes[] = {kTypeInt32Ref, kTypeLogical};
constexpr int32_t cellsTypes[] = {kTypeValue};
constexpr int32_t externFunctionSwitchTypes[] = {kTypeVoid, kTypeInt32};
const BuiltinDescriptor records[] = {
    {"Echo", NativeEntryOf(&Echo), 2, echoTypes},
    {"EchoUnsigned", NativeEntryOf(&EchoUnsigned), 2, echoUnsignedTypes},
    {"Bump", NativeEntryOf(&Bump), 2, bumpTypes},
    {"Halve", NativeEntryOf(&Halve), 2, halveTypes},
    {"Shout", NativeEntryOf(&Shout), 2, shoutTypes},
    {"Widen", NativeEntryOf(&Widen), 5, widenTypes},
    {"Pick", NativeEntryOf(&Pick), 3, pickTypes},
    {"TagOf", NativeEntryOf(&TagOf), 2, tagOfTypes},
    {"Mix", NativeEntryOf(&Mix), 6, mixTypes},
    {"Tally", NativeEntryOf(&Tally), 2 | kBuiltinVarArgs, tallyTypes},
    {"RaiseOutOfRange", NativeEntryOf(&RaiseOutOfRange), 1, failTypes},
    {"Counter", NativeEntryOf(&Counter), 2, counterTypes},
    {"Redeclare", NativeEntryOf(&Redeclare), 2, redeclareTypes},
    {"RedeclareInWords", NativeEntryOf(&RedeclareInWords), 2, redeclareInWordsTypes},
    {"RedeclareDirect", RedeclareDirectEntry(), 1 | kBuiltinVarArgs, redeclareDirectTypes},
    {"Cells", VarArgsValueFunction<&Cells>(), 1 | kBuiltinVarArgs, cellsTypes},
    {"SwitchOver", VarArgsValueFunction<&SwitchOver>(), 1 | kBuiltinVarArgs, cellsTypes},
    {"SwitchInWords", NativeEntryOf(&SwitchInWords), 2, externFunctionSwitchTypes},
    {"SwitchThenRaise", NativeEntryOf(&SwitchThenRaise), 2, externFunctionSwitchTypes},
};
[[maybe_unused]] const bool registered = [] {
  for (const BuiltinDescriptor &record : records) RegisterBuiltinDescriptor(record);
  return true;
}();

class NativeCalls : public ScriptRuntimeTest {
 protected:
  // The tag of an expression's value.
  uint8_t TagOf(const char *expression) {
    CVar result;
    CVar::Init(result);
    EXPECT_TRUE(EvaluateExpressionText(expression, result)) << expression;
    const uint8_t tag = result.tag;
    CVar::Release(result);
    return tag;
  }
};

TEST_F(NativeCalls, ArgumentsAndResultsByTypeCode) {
  struct Case {
    const char *expression;
    const char *shown;
  } cases[] = {
      {"Echo(7)", "7"},
      {"Echo(2.9)", "2"},
      {"EchoUnsigned(-1)", "4294967295.00"},
      // Narrow integers keep their own type's sign.
      {"Widen(-1, 255, -300, 65535)", "65489"},
      {"Widen(127, 0, 32767, 0)", "32894"},
      {"Mix(-2, 0.5, true, 10, \"A\")", "1073.50"},
      {"Pick(5, true) * 10 + Pick(3, false)", "47"},
      // A value cell: a variable's own, a member's value, a constant.
      {"TagOf(x) * 10000 + TagOf(o.m) * 100 + TagOf(\"s\")", "323636"},
  };
  Run("x = 1; o = new Object(); o.m = \"m\"");
  for (const Case &c : cases) EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
}

TEST_F(NativeCalls, LargeIntegerResultsBecomeNumbers) {
  EXPECT_EQ(TagOf("Echo(99999999)"), TAG_INT);
  EXPECT_EQ(TagOf("Echo(100000000)"), TAG_FLOAT);
  EXPECT_EQ(TagOf("Echo(-99999999)"), TAG_INT);
  EXPECT_EQ(TagOf("Echo(-100000000)"), TAG_FLOAT);
  EXPECT_EQ(TagOf("EchoUnsigned(99999999)"), TAG_INT);
  EXPECT_EQ(TagOf("EchoUnsigned(100000000)"), TAG_FLOAT);
}

TEST_F(NativeCalls, PointerResultsAreReadThroughAndANullOneIsFalse) {
  EXPECT_EQ(Value("Counter(true)"), "41");
  EXPECT_EQ(Value("Counter(false)"), "false");
}

TEST_F(NativeCalls, VariablesPassedByReferenceTakeWhatTheFunctionWrote) {
  EXPECT_EQ(Run("x = 5; Bump(x); ? x"), "         6\n");
  EXPECT_EQ(Run("h = 5; Halve(h); ? h"), "         2.50\n");
  EXPECT_EQ(Run("n = null; Bump(n)"), "");
  EXPECT_EQ(GetNameEntry(LookupName("n")).variable->tag, TAG_NULL) << "a null pointer was passed; nothing changed";
  EXPECT_EQ(Run("s = \"abc\"; t = s; Shout(s); ? s, t"), "ABC abc\n") << "the text is made the variable's own first";
}

TEST_F(NativeCalls, MembersAndElementsArePassedAsTheirValues) {
  Run("o = new Object(); o.x = 5; a = new Array(); a.add(7)");
  EXPECT_EQ(Value("Echo(o.x) + Echo(a[0])"), "12");
  // Member values among other arguments, first and last.
  EXPECT_EQ(Value("Tally(1, o.x, \"two\", a[0])"), "1:3:32:36:32");
  // The function writes into a copy of the member's value.
  EXPECT_EQ(Run("Bump(o.x); ? o.x"), "         5\n");
}

TEST_F(NativeCalls, AFunctionRedeclaredWhileItRunsEndsItsCall) {
  EXPECT_EQ(Run("n = 1; ? Redeclare(n), n; ? Redeclare(n), n"), "         7          2\n         7          3\n");
  EXPECT_EQ(Run("? RedeclareInWords(4), RedeclareDirect(1, 2); ? RedeclareInWords(5), RedeclareDirect()"),
            "         8          2\n        10          0\n");
}

TEST_F(NativeCalls, VariableArgumentsFollowTheirCount) {
  EXPECT_EQ(Value("Tally(1)"), "1:0");
  EXPECT_EQ(Value("Tally(1, \"two\", 3)"), "1:2:36:32");
  // Ten words, the most a call passes without describing its signature to
  // libffi; the next call passes eleven.
  EXPECT_EQ(Value("Tally(1, 2, 3, 4, 5, 6, 7, 8, \"nine\")"), "1:8:32:32:32:32:32:32:32:36");
  // More arguments than a call keeps in its own frame.
  EXPECT_EQ(Value("Tally(1, 2, \"three\", 4, 5, 6, 7, 8, 9, 10)"), "1:9:32:36:32:32:32:32:32:32:32");
}

TEST_F(NativeCalls, ArgumentCountsAndTypesAreChecked) {
  EXPECT_EQ(Run("? Echo()"), "! " + FormatErrorText(58, " 1"));
  EXPECT_EQ(Run("? Echo(1, 2)"), "! " + FormatErrorText(59, " 1"));
  EXPECT_EQ(Run("? Echo(\"x\")"), "! " + FormatErrorText(163, LoadResString(20130)));
  EXPECT_EQ(Run("Shout(3)"), "! " + FormatErrorText(163, LoadResString(20131)));
  // Left to right: the last argument is converted first.
  EXPECT_EQ(Run("? Pick(\"x\", \"y\")"), "! " + FormatErrorText(163, LoadResString(20132)));
}

// A native function may make another session current; its caller's is
// current again when the call ends, however it ends. A function that makes
// the caller's own session current leaves it so.
TEST_F(NativeCalls, TheCallersSessionIsCurrentAgainAfterTheCall) {
  const struct {
    const char *program;
    int32_t during;  // the session current inside the call
    const char *printed;
  } cases[] = {
      {"SwitchOver(5)", 5, ""},
      {"SwitchInWords(6)", 6, ""},
      {"try { SwitchThenRaise(7) } catch (Exception e) { ? e.code }", 7, "       192\n"},
      {"SwitchInWords(2)", 2, ""},
  };
  for (const auto &c : cases) {
    databaseLayer.currentSession = 2;
    EXPECT_EQ(Run(c.program), c.printed) << c.program;
    EXPECT_EQ(sessionInside, c.during) << c.program;
    EXPECT_EQ(databaseLayer.currentSession, 2) << c.program;
  }
}

TEST_F(NativeCalls, AnErrorRaisedInsideTheFunctionReachesTheScript) {
  EXPECT_EQ(Run("try { RaiseOutOfRange() } catch (Exception e) { ? \"caught\" }"), "caught\n");
  EXPECT_EQ(Run("RaiseOutOfRange()"), "! " + FormatErrorText(192, nullptr));
}
// Built-ins the argument templates make are called over the argument cells
// as they lie on the stack, without native forms: each case shows a rule of
// the general call that such a call keeps.
TEST_F(NativeCalls, ABuiltInOverItsArgumentCellsKeepsTheCallsRules) {
  struct Case {
    const char *program;
    const char *output;
    int answer = IDCANCEL;         // the error dialog's answer
    const char *procedure = "";  // where the dialog shows the error, when one shows
    int line = 0;
  };
  const Case cases[] = {
      {"? \"[\" + Cells() + \"]\"\n", "[]\n"},
      // A variable passed by reference is read in its own cell, a member and
      // an element as their values, in the order written.
      {"x = 5\no = new Object()\no.m = \"m\"\na = new Array()\na.add(7)\n? Cells(x, o.m, a[0], \"t\", 2.5)\n",
       "32:5 36:m 32:7 36:t 33:2\n"},
      // More arguments than a call keeps in its own frame.
      {"? Cells(1, 2, 3, 4, 5, 6, 7, 8, 9, \"ten\")\n", "32:1 32:2 32:3 32:4 32:5 32:6 32:7 32:8 32:9 36:ten\n"},
      // An argument that cannot be read, and an error the method raises: the
      // caller's line; ignored, the statement after it runs.
      {"function f(a) {\n  ? Cells(1, missing)\n  ? \"after\"\n}\nf(1)\n", "! Velmora: Variable undefined:  missing",
       IDCANCEL, "f", 2},
      {"function f(a) {\n  a.add()\n  ? \"after\", a.length\n}\nf(new Array())\n", "after          0\n", IDIGNORE, "f",
       2},
      {"a = new Array()\ntry {\n  a.add(1, 2)\n} catch (Exception e) {\n  ? \"caught\", a.length\n}\n",
       "caught          0\n"},
      // Results: the method's number, then each value the call fills.
      {"a = new Array()\n? a.add(3), a.add(\"x\"), a[1]\n", "         1          2 x\n"},
      // The built-in runs script code; an error there shows at the line of
      // the statement that called the built-in.
      {"function g(n) { return n * 2 }\n? eval(\"g(21)\"), Cells(eval(\"g(1)\"))\n", "        42 32:2\n"},
      {"function g(n) {\n  return n + missing\n}\n? eval(\"g(1)\")\n", "! Velmora: Variable undefined:  missing",
       IDCANCEL, "TEST", 4},
  };
  for (const Case &c : cases) {
    presenter.AwaitDialog(c.answer);
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    EXPECT_EQ(presenter.dialogProcedure, c.procedure) << c.program;
    EXPECT_EQ(presenter.dialogLine, c.line) << c.program;
    EXPECT_EQ(FrameValueCount(), 0) << c.program;
  }
}
}  // namespace
