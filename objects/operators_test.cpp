/*
 * Checks the script operators by the values, tags and printed texts they leave behind. Most tests
 * hand source text to the fixture's Run or Value, so the compiler and the virtual machine both
 * take part; operators that the compiler does not emit are assembled by hand through RunCode.
 * Cells that a script cannot easily write, such as blanks and dates, are first stored in
 * variables, which the script then uses by name. Tables pair an expression with its expected text,
 * and that text also shows whether a number stayed an integer ("6") or became a float ("2.00").
 */
#include "script/vm/operators.h"

#include "script/compiler/code_emitter.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/res_string.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "script/vm/command_strings.h"
#include "script/vm/concatenation.h"
#include "script/vm/conversions.h"
#include "script/vm/name_lookup.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds two things to the script runtime: direct access to a script variable's cell, to plant a
// value before a run or read the tag after it, and a way to run hand-made code.
class Operators : public ScriptRuntimeTest {
 protected:
  // A variable of the name, made by the test.
  CVar &Variable(const char *name) { return *EnsureVariable(InternNameCopy(name)); }

  // Runs code the compiler does not emit: the operands' constants, then the
  // operator, then OP_END; the result's display text, or "error n".
  std::string RunCode(const std::function<void(CCodeEmitter &)> &emit) {
    CCodeEmitter emitter;
    emitter.SetBlockMode(false, nullptr);
    emitter.AllocStartupBuffer();
    // The capacity is read from the emitter, so the startup buffer has to be allocated first.
    emitter.ResetCodeBuffer(emitter.BufferCapacity());
    emit(emitter);
    emitter.EmitOpUnchecked(OP_END, {0});
    CVar result;
    CVar::Init(result);
    // Clears what an earlier run may have left, since the word is read below when this run fails.
    SetErrorWord(0);
    RuntimeModeScope mode;
    // Must be set before the code runs: an error then ends the run instead of letting the code go
    // on, and the false result leads to the "error n" text.
    mode.flags()[0] |= kModeEndRunOnError;
    const bool ran = ExecuteCompiledCode(emitter.CodeStart(), static_cast<int>(emitter.BufferCapacity()),
                                         emitter.CodeSize(), kRunKeepMode, result);
    // The error word counts only when the run failed. A run that succeeds yields its value even if
    // it raised a warning on the way, which the power test relies on.
    const int error = ran ? 0 : GetErrorWord();
    std::string text = error ? "error " + std::to_string(error) : FormatValueToText(result, false);
    CVar::Release(result);
    // Numbers are padded on the left for display; without the padding the tests can compare with
    // "8.00". A text of blanks alone becomes empty, because the search then answers npos and erase
    // removes everything.
    text.erase(0, text.find_first_not_of(' '));
    return text;
  }

  // Operands are pushed in the order of the calls, so the left operand comes first and the right
  // one ends on top of the stack.
  static void PushText(CCodeEmitter &e, const char *text) {
    e.EmitOp(OP_PUSH_CONST, {e.AddStringConstant(text, static_cast<int32_t>(std::strlen(text)))});
  }
  // Without isFloat the value is cut to a 32-bit integer, so it must be whole and within that
  // range; a third has to be pushed as a float.
  static void PushNumber(CCodeEmitter &e, long double x, bool isFloat) {
    e.EmitOp(OP_PUSH_CONST, {isFloat ? e.AddFloatConstant(x) : e.AddIntConstant(static_cast<int32_t>(x))});
  }
};

// The largest integer is 2147483647: 46340 * 46341 is 2147441940 and stays an integer, while 46341
// * 46341 is 2147488281 and turns into a float. The limits are built from products because long
// literals would be floats from the start: 65536 * 32767 is 2147418112, and adding 65535 reaches
// the limit exactly. An integer remainder takes the sign of the dividend (-7 % 2 is -1), a float
// one that of the divisor (-7.0 % 2 is 1.00). Division gives a float even when it comes out even.
TEST_F(Operators, ArithmeticKeepsIntegersUntilTheyOverflowAndFollowTheRemainderRules) {
  struct {
    const char *expression;
    const char *shown;
  } cases[] = {
      // Literals of more than 8 digits are floats already.
      {"2147483647 + 1", "2147483648.00"},
      {"65536 * 32768", "2147483648.00"},
      {"46340 * 46341", "2147441940"},
      {"46341 * 46341", "2147488281.00"},
      {"65536 * 32767 + 65535", "2147483647"},
      {"65536 * 32767 + 65536", "2147483648.00"},
      {"-65536 * 32768", "-2147483648"},
      {"-65536 * 32768 - 1", "-2147483649.00"},
      {"7 % -2", "1"},
      {"-7 % 2", "-1"},
      {"7.0 % -2", "-1.00"},
      {"-7.0 % 2", "1.00"},
      {"7 / 2", "3.50"},
      {"6 / 3", "2.00"},
      {"2 - 5.5", "-3.50"},
      {"-(3)", "-3"},
      {"0.1 + 0.2", "0.30"},
  };
  for (const auto &c : cases) EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
}

TEST_F(Operators, DivisionAndRemainderByZeroGiveTheOverflowValueShownAsStars) {
  for (const char *expression : {"5 / 0", "5 % 0", "5.5 % 0", "-5 / 0.0"}) {
    const std::string shown = Value(expression);
    // Emptiness needs its own check, because the search for a character other than a star answers
    // npos for an empty text too.
    EXPECT_FALSE(shown.empty()) << expression;
    EXPECT_EQ(shown.find_first_not_of('*'), std::string::npos) << expression << ": " << shown;
  }
}

// The exact product, 1E-600, is far below what a double can hold. The two bounds accept either
// zero or a tiny positive number, so the test does not depend on which of them the multiplication
// gives.
TEST_F(Operators, AnUnderflowingProductIsTinyNotTheOverflowValue) {
  ExpectValues({
      {"1E-300 * 1E-300 < 1", "true"},
      {"1E-300 * 1E-300 >= 0", "true"},
      {"1E-300 - 1E-300", "0.00"},
  });
}

// Both the function and the object must match: o.a and p.a name the same function of class C, yet
// differ because o and p are separate objects.
TEST_F(Operators, FunctionReferencesAreEqualForOneFunctionOnOneObject) {
  // f == f, f == g; o.a == o.a, o.a == o.b, o.a == p.a
  EXPECT_EQ(RunProgram("class C {\n"
                       "  function a() { return 1 }\n"
                       "  function b() { return 2 }\n"
                       "}\n"
                       "function f() { return 3 }\n"
                       "function g() { return 4 }\n"
                       "o = new C(); p = new C()\n"
                       "? f == f, f == g, o.a == o.a, o.a == o.b, o.a == p.a\n"),
            "true false true false false\n");
}

// A result beyond 99999999 in either direction is shown as a float, even when it would fit in 32
// bits: 100000000 | 0 prints with decimals. The operation itself works on 32 bits, so -1 >>> 1
// clears the top bit and gives 2147483647, while a shift by 0 leaves -1 as it is. Shift counts
// wrap at 32, which makes 1 << 33 the same as 1 << 1.
TEST_F(Operators, BitwiseResultsStayIntegersWithinNinetyNineMillion) {
  struct {
    const char *expression;
    const char *shown;
  } cases[] = {
      {"99999999 | 1", "99999999"},
      {"100000000 | 0", "100000000.00"},
      {"-99999999 & -1", "-99999999"},
      {"12 ^ 10", "6"},
      {"~5", "-6"},
      {"5 >>> 0", "5"},
      {"-1 >>> 0", "-1"},
      {"-1 >>> 1", "2147483647.00"},
      {"-16 >> 2", "-4"},
      {"1 << 33", "2"},
      {"(1 << 33) == (1 << 1)", "true"},
  };
  for (const auto &c : cases) EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
}

// Numbers are compared after rounding to fifteen significant digits, not after cutting:
// 9.999999999999999 has sixteen and rounds to 10, and 123456789012345.6 becomes ...346 against
// ...345, so it is still greater. 1.00000000000001 has exactly fifteen and stays different from 1.
// A null equals only another null; against a value, != is true and the other comparisons tried
// here are false, so null >= 0 does not follow from null < 0 being false.
TEST_F(Operators, ComparisonsOrderNumbersOnFifteenDigitsAndNullsNot) {
  struct {
    const char *expression;
    const char *shown;
  } cases[] = {
      {"0.1 + 0.2 == 0.3", "true"},
      {"1 == 1.0", "true"},
      {"1.00000000000001 == 1", "false"},
      {"1.0000000000000001 == 1", "true"},
      {"-0.5 < -0.25", "true"},
      {"-2.5 < -25", "false"},
      {"9.999999999999999 == 10", "true"},
      {"123456789012345.6 > 123456789012345.4", "true"},
      {"-1E20 < -1E19", "true"},
      // Negative neighbours, and values of opposite signs or against zero,
      // however near.
      {"-0.1 - 0.2 == -0.3", "true"},
      {"-0.1 - 0.2 < -0.3", "false"},
      {"-9.999999999999999 == -10", "true"},
      {"0 > -1E-300", "true"},
      {"-1E-300 < 1E-300", "true"},
      {"0.5 > -3", "true"},
      {"1E-20 > 2E-20", "false"},
      {"null == null", "true"},
      {"null == 0", "false"},
      {"null != 0", "true"},
      {"null < 0", "false"},
      {"null >= 0", "false"},
      {"0 == null", "false"},
      {"\"abc\" == null", "false"},
      {"\"abc\" < \"abd\"", "true"},
      {"\"ab\" < \"abc\"", "true"},
      {"\"a\" == \"A\"", "false"},
      {"false < true", "true"},
  };
  for (const auto &c : cases) EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
}

// Two different objects have no order, so <= cannot be computed as the negation of >: both are
// false for a and b. Only != holds. The variable a2 refers to the same object as a and therefore
// equals it.
TEST_F(Operators, AnUnorderedPairIsNeitherLessEqualNorGreater) {
  ASSERT_EQ(Run("a = new Object(); a2 = a; b = new Object()"), "");
  EXPECT_EQ(Run("? a == a2, a == b, a != b, a < b, a > b, a <= b, a >= b"),
            "true false true false false false false\n");

  // The comparison itself answers 5 for such a pair, and for a null against
  // a value.
  PushCopy(Variable("a"));
  PushCopy(Variable("b"));
  EXPECT_EQ(CompareTopValues(0), kCompareUnordered);
  PushCopy(NullValueCell());
  PushInt(0);
  EXPECT_EQ(CompareTopValues(0), kCompareUnordered);
  PushCopy(NullValueCell());
  PushCopy(NullValueCell());
  // Two nulls are equal, although a null against a number is unordered; the null case has to be
  // told apart before the general rule applies.
  EXPECT_EQ(CompareTopValues(0), kCompareEqual);
}

TEST_F(Operators, ADateEqualsItsMidnightAndIsLessThanItsNoon) {
  constexpr int32_t kDay = 2451545;  // 1 January 2000
  CVar::SetDate(Variable("d"), kDay);
  CVar::SetDateTime(Variable("midnight"), kDay, 0);
  // The time of day is given in milliseconds, so noon is 43200000; a plain date compares as if its
  // time were 0.
  CVar::SetDateTime(Variable("noon"), kDay, 12 * 3600 * 1000);
  CVar::SetDate(Variable("next"), kDay + 1);
  // A blank date sorts after real dates, as the last comparison expects.
  CVar::SetDate(Variable("blankDate"), kBlankDay);
  EXPECT_EQ(Run("? d == midnight, d < noon, d == noon, midnight == d, noon > d, d < next, blankDate > next"),
            "true true false true true true true\n");
}

TEST_F(Operators, StringsConcatenateWithTheDisplayTextOfOtherValues) {
  EXPECT_EQ(Value("\"a\" + 5"), "a5");
  EXPECT_EQ(Value("5 + \"a\""), "5a");
  EXPECT_EQ(Value("\"x\" + 2.5 + true"), "x2.50true");
  EXPECT_EQ(Run("s = \"ab\"; s += \"cd\"; s += 1; ? s"), "abcd1\n");
  // Texts and whole numbers, short joins and long ones alike.
  const struct {
    // The printed text is compared whole, including the padding of whole numbers to ten columns
    // and the newline. The long cases are counted out: 25 rounds of ten characters plus six digits
    // make 256, and a leading "x" makes 257. In the last case the substring from 297 to 301 spans
    // the seam at 300, where the two copies meet.
    const char *program, *printed;
  } cases[] = {
      {"? \"n\" + 0", "n0\n"},
      {"? \"n\" + -45", "n-45\n"},
      {"? \"n\" + 99999999, -99999999 + \"n\"", "n99999999 -99999999n\n"},
      {"? 12 + \"\" + 34", "1234\n"},
      {"? \"\" + \"\" + \"|\"", "|\n"},
      {"s = \"ab\"; s = s + s; s = s + s; ? s", "abababab\n"},
      {"s = \"\"; for (k = 0; k < 25; k++) s = s + \"xxxxxxxxxx\"; t = s + 123456; ? t.length, t.substring(248, 256)",
       "       256 xx123456\n"},
      {"s = \"x\"; for (k = 0; k < 25; k++) s = s + \"xxxxxxxxxx\"; t = s + 123456; ? t.length, t.substring(249, 257)",
       "       257 xx123456\n"},
      {"s = \"\"; for (k = 0; k < 30; k++) s = s + \"yyyyyyyyyy\"; t = s + s; ? t.length, t.substring(297, 301)",
       "       600 yyyy\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(Run(c.program), c.printed) << c.program;
}

// A short join writes a whole number's digits itself; they must stay the
// text the general way gives (the display text less its padding) for every
// integer a cell can hold, whatever the number settings say.
TEST_F(Operators, AJoinWritesTheDigitsOfAWholeNumberAsItsDisplayTextShowsThem) {
  // Holds the extremes and the integers on both sides of 99999999; the loop below adds the
  // neighbours of each power of ten, where the number of digits changes.
  std::vector<int32_t> values = {0, 1, -1, 7, -7, 99999999, -99999999, 100000000, -100000000,
                                 std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::min() + 1};
  // The counter has 64 bits because the last step multiplies 1000000000 by ten, which would
  // overflow a 32-bit integer before the loop could end.
  for (int64_t power = 10; power <= 1000000000; power *= 10)
    for (int64_t near : {power - 1, power, power + 1}) {
      values.push_back(static_cast<int32_t>(near));
      values.push_back(static_cast<int32_t>(-near));
    }
  // The seed is fixed so that a failing number turns up again on the next run.
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int32_t> anyInt(std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max());
  std::uniform_int_distribution<int> digits(1, 9);
  for (int i = 0; i < 2000; ++i) {
    values.push_back(anyInt(random));
    // As many short numbers as long ones: a uniform draw is almost always ten digits.
    int32_t bound = 1;
    // One to nine factors of ten give a bound from 10 to 1000000000, which still fits in 32 bits
    // when negated.
    for (int d = digits(random); d > 0; --d) bound *= 10;
    values.push_back(std::uniform_int_distribution<int32_t>(-bound, bound)(random));
  }
  const struct {
    // Whole numbers must come out the same under each setting: no decimals, even with 15 asked
    // for, and no separator between thousands.
    int32_t decimals;
    char point, separator;
  } settings[] = {{2, '.', ','}, {0, '.', ','}, {15, ',', '.'}, {5, '.', ' '}};
  // This is a reference, so the assignments in the loop change the live settings and not a copy.
  RuntimeSettings &current = GetRuntimeSettings();
  const RuntimeSettings saved = current;
  for (const auto &setting : settings) {
    current.decimals = setting.decimals;
    current.decimalPoint = setting.point;
    current.thousandsSeparator = setting.separator;
    for (int32_t n : values) {
      CVar cell;
      CVar::SetInt(cell, n);
      ConcatPiece piece;
      ASSERT_TRUE(ConcatPieceOf(cell, piece)) << n;
      bool blank = false;
      // The piece carries its own length, and the string is built from it, so the comparison does
      // not depend on a terminating zero.
      EXPECT_EQ(std::string(piece.text, piece.length), ConcatText(cell, &blank))
          << n << " with " << setting.decimals << " decimals";
      EXPECT_FALSE(blank) << n;
    }
  }
  current = saved;
}

TEST_F(Operators, ABlankOnEitherSideOfAConcatenationGivesAStringBlankOfTheTotalLength) {
  CVar::SetBlank(Variable("b"), TAG_BLANK_INT, 0);
  Run("r1 = \"abc\" + b; r2 = b + \"de\"; r3 = null + \"abc\"");
  const CVar &r1 = Variable("r1");
  EXPECT_EQ(r1.tag, TAG_BLANK_STRING);
  // There is one blank for each of the three characters of "abc"; the blank integer adds none. The
  // record's length is nevertheless 0, so code that needs the width must take it from the text.
  EXPECT_STREQ(CVar::TextRecordOf(r1)->text, "   ");
  EXPECT_EQ(CVar::TextRecordOf(r1)->length, 0);
  EXPECT_EQ(Variable("r2").tag, TAG_BLANK_STRING);
  // A null outweighs the string: the result is null itself, not a string blank.
  EXPECT_EQ(Variable("r3").tag, TAG_NULL);
}

// A blank operand gives a blank of the type the operator would have produced, hence a blank float
// for the division and blank integers elsewhere. A null on either side gives null.
TEST_F(Operators, BlanksAndNullsPropagateThroughArithmetic) {
  CVar::SetBlank(Variable("b"), TAG_BLANK_INT, 0);
  Run("r1 = b + 1; r2 = 1 - b; r3 = null * 2; r4 = 2 * null; r5 = b / 2; r6 = b | 1; r7 = -b");
  EXPECT_EQ(Variable("r1").tag, TAG_BLANK_INT);
  EXPECT_EQ(Variable("r2").tag, TAG_BLANK_INT);
  EXPECT_EQ(Variable("r3").tag, TAG_NULL);
  EXPECT_EQ(Variable("r4").tag, TAG_NULL);
  EXPECT_EQ(Variable("r5").tag, TAG_BLANK_FLOAT);
  EXPECT_EQ(Variable("r6").tag, TAG_BLANK_INT);
  EXPECT_EQ(Variable("r7").tag, TAG_BLANK_INT);
}

// The first chain runs 5, 7, 6, 18, 4.50 and becomes a float at the division. The second runs 6,
// 2, 16, 17, 18, 2, 1. In the list of increments the items are evaluated from left to right, each
// seeing the change made by the one before: x++ yields 1 and leaves 2, ++x yields 3, x-- yields 3
// and leaves 2, --x yields 1.
TEST_F(Operators, CompoundAssignmentsAndIncrements) {
  EXPECT_EQ(Run("x = 5; x += 2; x -= 1; x *= 3; x /= 4; ? x"), "         4.50\n");
  EXPECT_EQ(Run("x = 6; x %= 4; x <<= 3; x |= 1; x ^= 3; x &= 14; x >>= 1; ? x"), "         1\n");
  EXPECT_EQ(Run("x = 65536 * 32767 + 65535; x += 1; ? x"), "2147483648.00\n");
  EXPECT_EQ(Run("x = 1; ? x++, x, ++x, x--, --x"), "         1          2          3          3          1\n");
  EXPECT_EQ(Run("x = 65536 * 32767 + 65535; x++; ? x"), "2147483648.00\n");
  EXPECT_EQ(Run("x = 1.5; x++; ? x"), "         2.50\n");

  CVar::SetBlank(Variable("b"), TAG_BLANK_INT, 0);
  Run("b++; b += 1");
  EXPECT_EQ(Variable("b").tag, TAG_BLANK_INT);
}

// Only + joins strings, so 1 - "s" is an error. Numbers do not stand for logical values, and in
// false || "s" the left side does not decide, so the right one is examined and refused.
TEST_F(Operators, TypeErrorsNameTheKindThatWasExpected) {
  EXPECT_EQ(Run("x = \"s\"; x++"), "! Velmora: Types do not match:  numeric");
  EXPECT_EQ(Run("? 1 - \"s\""), "! Velmora: Types do not match:  numeric");
  EXPECT_EQ(Run("? !5"), "! Velmora: Types do not match:  logical");
  EXPECT_EQ(Run("? false || \"s\""), "! Velmora: Types do not match:  logical");
}

// A right operand that is passed over is not checked for its type either: false && 5 is simply
// false, where false || "s" raises an error.
TEST_F(Operators, ShortCutsLeaveTheDecidingOperandAsTheValue) {
  EXPECT_EQ(Run("? true && false, false && 5, true || 5, false || true"), "false false true true\n");
  // The right operand is never evaluated when the left one decides.
  EXPECT_EQ(Run("? false && undefinedName, true || undefinedName"), "false true\n");
}

TEST_F(Operators, PowerRaisesItsWarningForANegativeBaseWithAFractionAndForZeroToZero) {
  auto power = [this](long double base, bool baseFloat, long double exponent, bool exponentFloat) {
    return RunCode([&](CCodeEmitter &e) {
      PushNumber(e, base, baseFloat);
      PushNumber(e, exponent, exponentFloat);
      e.EmitOp(OP_POWER);
    });
  };
  // Error 164 is a warning while no error handler is installed: its text
  // goes to the output and the operation gives the overflow value.
  const std::string warning = FormatErrorText(164, "");
  EXPECT_EQ(power(2, false, 3, false), "8.00");
  // Discards the output so far, so that the next comparison sees only the warning of the following
  // call.
  TakeOutput();
  EXPECT_EQ(power(-8, false, 1.0L / 3, true).find_first_not_of('*'), std::string::npos);
  // A negative base with a fractional exponent adds an explanatory text from the resources to the
  // warning; zero to the power of zero, below, has the bare message.
  EXPECT_EQ(TakeOutput(), FormatErrorText(164, LoadResourceText(20567, 255).c_str()) + "\n");
  EXPECT_EQ(power(0, false, 0, false).find_first_not_of('*'), std::string::npos);
  EXPECT_EQ(TakeOutput(), warning + "\n");
  // A negative base is accepted when the exponent is whole.
  EXPECT_EQ(power(-2, false, 2, false), "4.00");
}

// The text sought is pushed first and the text searched second; swapping them would reverse the
// question. Case matters, and an empty text counts as not found, unlike in most string libraries.
TEST_F(Operators, TheSubstringTestIsExactAndNeverFindsTheEmptyText) {
  auto contains = [this](const char *sought, const char *searched) {
    return RunCode([&](CCodeEmitter &e) {
      PushText(e, sought);
      PushText(e, searched);
      e.EmitOp(OP_CONTAINS);
    });
  };
  EXPECT_EQ(contains("ell", "hello"), "true");
  EXPECT_EQ(contains("ELL", "hello"), "false");
  EXPECT_EQ(contains("", "hello"), "false");
  EXPECT_EQ(contains("hello!", "hello"), "false");
  // A number as the text to be searched is not converted; the run ends with an error instead.
  EXPECT_EQ(RunCode([](CCodeEmitter &e) {
              PushText(e, "a");
              PushNumber(e, 5, false);
              e.EmitOp(OP_CONTAINS);
            }),
            "error 163");
}

TEST_F(Operators, ExactEqualityComparesLikeEquality) {
  auto exact = [this](const char *a, const char *b) {
    return RunCode([&](CCodeEmitter &e) {
      PushText(e, a);
      PushText(e, b);
      e.EmitOp(OP_EQ_EXACT);
    });
  };
  EXPECT_EQ(exact("abc", "abc"), "true");
  // A trailing blank counts as a difference; neither side is trimmed or padded before the
  // comparison.
  EXPECT_EQ(exact("abc", "abc "), "false");
}

}  // namespace
