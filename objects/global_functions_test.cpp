// The global functions as scripts call them: escape in its modes, unescape,
// parseInt and parseFloat on texts and numbers, and eval with its limits and
// errors.
#include "script/vm/global_functions.h"

#include "foundation/runtime_settings.h"
#include "foundation/runtime_error.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class GlobalFunctions : public ScriptRuntimeTest {
 protected:
  // An expression's value cell.
  CVar Evaluate(const std::string &expression) {
    CVar value;
    CVar::Init(value);
    EXPECT_TRUE(EvaluateExpressionText(expression.c_str(), value)) << expression;
    return value;
  }
};

TEST_F(GlobalFunctions, EscapeInItsModes) {
  ExpectValues({
      {"escape(\" \")", "%20"},
      {"escape(\" \", 2)", "+"},
      {"escape(\"/\")", "/"},
      {"escape(\"/\", 0)", "%2F"},
      {"escape(\"/\", 1)", "%2F"},
      {"escape(\"+\")", "+"},
      {"escape(\"+\", 2)", "%2B"},
      {"escape(\"a+b c/d\", 2)", "a%2Bb+c%2Fd"},
      {"escape(\"a+b c/d\", 6)", "a+b%20c/d"},  // only mode 2 writes the blank as "+"
      {"escape(\"AZaz09*-.@_\")", "AZaz09*-.@_"},
      {"escape(\"AZ\", 0)", "%41%5A"},
      {"escape(\"!\\\"#$%&'(),:;<=>?[\\\\]^`{|}~\")",
       "%21%22%23%24%25%26%27%28%29%2C%3A%3B%3C%3D%3E%3F%5B%5C%5D%5E%60%7B%7C%7D%7E"},
      {"escape(\"caf\xE9\")", "caf%E9"},
      {"escape(12)", "12"},
      {"escape(2.5)", "2.50"},
      {"\"[\" + escape(true) + \"]\"", "[]"},
      {"\"[\" + escape() + \"]\"", "[]"},
      {"\"[\" + escape(null) + \"]\"", "[]"},
  });
  // A mode outside 0-7 is reported as a warning and mode 4 is used.
  EXPECT_EQ(Run("? escape(\"a b/\", 9)"), FormatErrorText(158, nullptr) + "\n\na%20b/\n");
}

TEST_F(GlobalFunctions, UnescapeDecodesWhatEscapeWrote) {
  ExpectValues({
      {"unescape(\"%41\")", "A"},
      {"unescape(\"%4a%4A\")", "JJ"},
      {"unescape(\"caf%E9\")", "caf\xC3\xA9"},  // shown in UTF-8
      {"unescape(\"a+b\")", "a+b"},
      {"unescape(\"100%\")", "100%"},           // a "%" at the end stays
      {"unescape(\"%4\")", "%4"},
      {"unescape(\"%zz%\")", "%zz%"},
      {"unescape(\"%00\").length", "1"},
      {"unescape(12)", "12"},
      {"\"[\" + unescape(true) + \"]\"", "[]"},
      {"\"[\" + unescape() + \"]\"", "[]"},
      {"unescape(escape(\"a b/+,\xE9\", 0))", "a b/+,\xC3\xA9"},
      {"unescape(escape(\"a b/+,\xE9\", 2))", "a+b/+,\xC3\xA9"},  // the "+" of a blank is not read back
  });
}

TEST_F(GlobalFunctions, ParseIntReadsTextsInARadixAndTruncatesNumbers) {
  ExpectValues({
      {"parseInt(\"ff\", 16)", "255"},
      {"parseInt(\"12abc\")", "12"},
      {"parseInt(\"  -42\")", "-42"},
      {"parseInt(\"+7\")", "7"},
      {"parseInt(\"0x1A\", 16)", "26"},
      {"parseInt(\"z\", 36)", "35"},
      {"parseInt(\"101\", 2)", "5"},
      {"parseInt(\"abc\")", "0"},
      {"parseInt(\"\")", "0"},
      {"parseInt(\"99999999999\")", "2147483647"},  // held to 32 bits
      {"parseInt(\"-99999999999\")", "-2147483648"},
      {"parseInt(3.9)", "3"},
      {"parseInt(-3.9)", "-3"},
      {"parseInt(10, 16)", "16"},    // a number in another radix is read as its digits
      {"parseInt(255, 8)", "173"},
      {"parseInt(true)", "0"},
      {"parseInt()", "0"},
  });
  CVar value = Evaluate("parseInt(\"7\")");
  EXPECT_EQ(value.tag, TAG_INT);
  CVar::Release(value);
}

TEST_F(GlobalFunctions, ParseFloatReadsTheLeadingNumber) {
  struct Number {
    const char *expression;
    long double value;
  } numbers[] = {
      {"parseFloat(\"3.25xyz\")", 3.25L},  {"parseFloat(\"  -1.5e3\")", -1500.0L}, {"parseFloat(\".5\")", 0.5L},
      {"parseFloat(\"1e\")", 1.0L},        {"parseFloat(\"2.5E-1x\")", 0.25L},    {"parseFloat(\"abc\")", 0.0L},
      {"parseFloat(\"-\")", 0.0L},         {"parseFloat(\"inf\")", 0.0L},         {"parseFloat(\"0x10\")", 0.0L},
      {"parseFloat(7)", 7.0L},             {"parseFloat(true)", 0.0L},            {"parseFloat()", 0.0L},
  };
  for (const Number &n : numbers) {
    CVar value = Evaluate(n.expression);
    EXPECT_EQ(value.tag, TAG_FLOAT) << n.expression;
    EXPECT_EQ(CVar::GetFloat(value), n.value) << n.expression;
    CVar::Release(value);
  }
  // The settings' decimal point is read as the point, once.
  GetRuntimeSettings().decimalPoint = ',';
  CVar value = Evaluate("parseFloat(\"1,5,7\")");
  EXPECT_EQ(CVar::GetFloat(value), 1.5L);
  CVar::Release(value);
  GetRuntimeSettings().decimalPoint = '.';
}

TEST_F(GlobalFunctions, EvalGivesTheValueOfItsText) {
  ExpectValues({
      {"eval(\"1 + 2\")", "3"},
      {"eval(\"'a' + 'b'\")", "ab"},
      {"eval(5)", "5"},  // no text: the value itself
      {"eval(\"x = 7\") + x", "14"},
      {"eval(\"eval('2 * 3')\")", "6"},
  });
  // No text, or a text of 500 characters or more, gives null.
  ASSERT_EQ(Run("t = \"1\" + new StringEx(\"\").space(498); u = t + \" \""), "");
  EXPECT_EQ(Value("t.length"), "499");
  EXPECT_EQ(Value("eval(t)"), "1");
  EXPECT_EQ(Value("eval(u) == null"), "true");
  EXPECT_EQ(Value("eval() == null"), "true");
  // The evaluated text's errors are raised as the script's own.
  EXPECT_EQ(Run("? eval(\"nosuch + 1\")"), "! " + FormatErrorText(167, "nosuch"));
  EXPECT_EQ(Run("? eval(\"1 +\")"), "! " + FormatErrorText(56, nullptr));
  EXPECT_EQ(Run("try { eval(\"nosuch\") } catch (Exception e) { ? \"caught\" }"), "caught\n");
  // Evaluated text has a code buffer of its own: 35 float literals (each a
  // 20-byte constant) fit.
  std::string sum = "0.5";
  for (int i = 1; i < 35; ++i) sum += " + " + std::to_string(i) + ".5";
  EXPECT_EQ(Value("eval(\"" + sum + "\")"), "612.50");
}
}  // namespace
