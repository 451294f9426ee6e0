// The Math class as scripts use it: the constants, rounding, the functions
// at the edges of their domains, the math-error value for overflows, the
// comparison behind max and min, and the random generator's sequence.
#include "objects/math_class.h"

#include "foundation/math_error.h"
#include "foundation/runtime_error.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class MathClass : public ScriptRuntimeTest {
 protected:
  // An expression's value cell: its tag and its number.
  struct Result {
    uint8_t tag;
    long double x;
  };
  Result Evaluate(const char *expression) {
    CVar value;
    CVar::Init(value);
    EXPECT_TRUE(EvaluateExpressionText(expression, value)) << expression;
    const Result result{value.tag, value.tag == TAG_FLOAT ? CVar::GetFloat(value) : value.w0.n};
    CVar::Release(value);
    return result;
  }
};

TEST_F(MathClass, ConstantsAreReadOnlyExtendedFloats) {
  struct Constant {
    const char *expression;
    long double value;
  } constants[] = {
      {"Math.PI", 3.141592653589793238L},         {"Math.E", 2.718281828459045235L},
      {"Math.LN10", 2.302585092994045684L},       {"Math.LN2", 0.6931471805599453094L},
      {"Math.SQRT1_2", 0.7071067811865475244L},   {"Math.SQRT2", 1.414213562373095048L},
      {"Math.LOG2E", 1.442695040888963407L},      {"Math.LOG10E", 0.4342944819032518276L},
  };
  for (const Constant &c : constants) {
    const Result result = Evaluate(c.expression);
    EXPECT_EQ(result.tag, TAG_FLOAT) << c.expression;
    EXPECT_EQ(result.x, c.value) << c.expression;
  }
  ExpectValues({
      {"Math.className", "Math"},
      {"new Math(1, 2).sqrt(16)", "4.00"},  // the constructor's arguments are ignored
  });
  EXPECT_EQ(Run("with (Math) { PI = 3 }"), "! " + FormatErrorText(282, "PI"));
}

TEST_F(MathClass, RoundingAndIntegerParts) {
  ExpectValues({
      {"Math.round(2.5)", "3.00"},
      {"Math.round(-2.5)", "-2.00"},
      {"Math.round(2.49)", "2.00"},
      {"Math.round(-2.51)", "-3.00"},
      {"Math.round(0)", "0.00"},
      {"Math.round(123456789.5)", "123456790.00"},
      {"Math.int(3.9)", "3"},
      {"Math.int(-3.9)", "-3"},
      {"Math.int(7)", "7"},
      {"Math.int(1e10)", "10000000000.00"},
      {"Math.ceil(2)", "2"},
      {"Math.ceil(2.1)", "3.00"},
      {"Math.ceil(-2.1)", "-2.00"},
      {"Math.floor(-2.1)", "-3.00"},
      {"Math.floor(2)", "2"},
      {"Math.abs(-5)", "5"},
      {"Math.abs(-2.5)", "2.50"},
      {"Math.abs(\"text\")", "0"},
  });
  // Integers stay integers, a float truncated into the integer range becomes
  // one, a larger one stays a float; what is no number gives the numeric
  // blank, and so does null for abs.
  struct Kind {
    const char *expression;
    uint8_t tag;
  } kinds[] = {
      {"Math.int(3.9)", TAG_INT},          {"Math.int(1e10)", TAG_FLOAT},     {"Math.int(\"x\")", TAG_BLANK_INT},
      {"Math.abs(-5)", TAG_INT},           {"Math.abs(-2.5)", TAG_FLOAT}, {"Math.abs(null)", TAG_BLANK_INT},
      {"Math.ceil(2)", TAG_INT},           {"Math.floor(2.5)", TAG_FLOAT},    {"Math.round(2)", TAG_FLOAT},
  };
  for (const Kind &k : kinds) EXPECT_EQ(Evaluate(k.expression).tag, k.tag) << k.expression;
}

TEST_F(MathClass, FunctionsAtTheEdgesOfTheirDomains) {
  ExpectValues({
      {"Math.acos(2)", "0.00"},
      {"Math.asin(-1.5)", "0.00"},
      {"Math.acos(-1) == Math.PI", "true"},
      {"Math.sqrt(-1)", "0.00"},
      {"Math.sqrt(16)", "4.00"},
      {"Math.log(0)", "0.00"},
      {"Math.log(-1)", "0.00"},
      {"Math.log(Math.E)", "1.00"},
      {"Math.sin(Math.PI) == 0", "true"},
      {"Math.cos(Math.PI / 2) == 0", "true"},
      {"Math.tan(Math.PI / 2) == 0", "true"},
      {"Math.tan(Math.PI) == 0", "true"},
      {"Math.tan(Math.PI / 4)", "1.00"},
      {"Math.atn2(0, 0)", "0.00"},
      {"Math.atn2(1, -1) == 3 * Math.PI / 4", "true"},
      {"Math.atn2(-1, -1) == -3 * Math.PI / 4", "true"},
      {"Math.dtor(180) == Math.PI", "true"},
      {"Math.rtod(Math.PI)", "180.00"},
      {"Math.pow(2, 10)", "1024.00"},
      {"Math.exp(0)", "1.00"},
  });
}

TEST_F(MathClass, OverflowsAndDomainErrorsGiveTheMathErrorValue) {
  ExpectValues({
      {"Math.exp(100000) == 1.67E+308", "true"},
      {"Math.pow(10, 100000) == 1.67E+308", "true"},
      {"Math.pow(-8, 0.5) == 1.67E+308", "true"},
      {"Math.exp(-100000)", "0.00"},  // an underflow is 0
  });
  EXPECT_EQ(Value("Math.exp(100000)").find_first_not_of('*'), std::string::npos) << "shown as stars";
}

TEST_F(MathClass, MaxAndMinCompareAnyTwoValues) {
  ExpectValues({
      {"Math.max(1, 2)", "2"},
      {"Math.min(1, 2)", "1"},
      {"Math.max(2.5, 2)", "2.50"},
      {"Math.max(\"apple\", \"pear\")", "pear"},
      {"Math.min(\"apple\", \"pear\")", "apple"},
      // Equal values: max gives the first, min the second.
      {"Math.max(1, 1.0)", "1"},
      {"Math.min(1, 1.0)", "1.00"},
      // Not comparable (5): both give the first.
      {"Math.max(null, 3) == null", "true"},
      {"Math.min(null, 3) == null", "true"},
      // A comparison that raises an error counts as equal and reports
      // nothing.
      {"Math.max(\"a\", 3)", "a"},
      {"Math.min(\"a\", 3)", "3"},
  });
  // The error ended only the comparison: an evaluation around it succeeds.
  CVar result;
  CVar::Init(result);
  EXPECT_TRUE(EvaluateText("Math.max(\"a\", 3)", result));
  EXPECT_EQ(GetErrorWord(), 0);
  CVar::Release(result);
}

TEST_F(MathClass, RandomNumbersFollowTheSeed) {
  const std::string first = Value("Math.random(1) * 2796203");
  EXPECT_EQ(first, "15625.00");
  EXPECT_EQ(Value("Math.random() * 2796203"), "1953125.00");  // 125 x 15625
  EXPECT_EQ(Value("Math.random(1) * 2796203"), first) << "the same seed, the same sequence";
  // A large seed still gives a number in [0, 1).
  EXPECT_EQ(Value("Math.random(2000000000) >= 0 && Math.random() >= 0"), "true");
  EXPECT_EQ(Value("Math.random(-1) >= 0"), "true");
  EXPECT_EQ(Run("? Math.random(1, 2)"), "! " + FormatErrorText(59, "1"));
  EXPECT_EQ(Run("? Math.pow(1)"), "! " + FormatErrorText(58, " 2"));
}
}  // namespace
