// Every statement form running from source text to printed output.
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "script/vm/name_lookup.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Statements : public ScriptRuntimeTest {
 protected:
  // A new object (a property bag) in the variable `name`, with the integer
  // members given.
  void MakeObject(const std::string &name, std::initializer_list<std::pair<const char *, int>> members) {
    std::string script = name + " = new Object()";
    for (const auto &member : members) script += "; " + name + "." + member.first + " = " + std::to_string(member.second);
    ASSERT_EQ(Run(script), "");
  }
};

struct Case {
  const char *source;
  const char *output;
};

TEST_F(Statements, CommandStringsRunEveryStatementForm) {
  const Case cases[] = {
      {"x = 0; while (x < 5) x += 1; ? x", "         5\n"},
      {"if (1 < 2) ? \"then\"; else ? \"else\"", "then\n"},
      {"if (1 > 2) ? \"then\"; else ? \"else\"", "else\n"},
      {"for (i = 0; i < 3; i++) ? i", "         0\n         1\n         2\n"},
      {"for (i = 0; i < 5; i++) { if (i == 1) continue; if (i == 3) break; ? i }", "         0\n         2\n"},
      {"n = 0; for (;;) { n++; if (n == 4) break }; ? n", "         4\n"},
      {"i = 0; while (true) { i++; if (i < 3) continue; break }; ? i", "         3\n"},
      {"switch (2) { case 1: ? \"one\"; break; case 2: ? \"two\"; break; default: ? \"other\" }", "two\n"},
      {"switch (7) { case 1: ? \"one\"; default: ? \"other\" }", "other\n"},
      {"switch (1) { case 1: ? \"one\"; case 2: ? \"two\" }", "one\ntwo\n"},
      {"a = 2; switch (3) { case a + 1: ? \"first\"; break; case 3: ? \"second\" }", "first\n"},
      {"? \"a\", 1, true", "a          1 true\n"},
      // A terminal starts on a fresh line: the first line end is not written.
      {"?", ""},
      {"? ; ? 1", "\n         1\n"},
      {"{ x = 1; { x++ } }; ? x", "         2\n"},
      {"var v = 3; ? v", "         3\n"},
      {"x = 1, y = 2; ? x + y", "         3\n"},
      {"c = {|a, b| a * b}; ? c(6, 7)", "        42\n"},
      {"t = 0; c = {; t = 10}; c(); ? t", "        10\n"},
      {"t = 0; c = {|n| t = t + n}; c(2); c(3); ? t", "         5\n"},
      {"clear; ? 1", "         1\n"},
      {"vlmdebug 0; ? 1", "         1\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Run(c.source), c.output) << c.source;
}

TEST_F(Statements, ProgramsRunFunctionsAndTheirStatements) {
  EXPECT_EQ(RunProgram("function fib(n)\n"
                       "{\n"
                       "  if (n < 2) return n\n"
                       "  return fib(n - 1) + fib(n - 2)\n"
                       "}\n"
                       "? fib(20)\n"),
            "      6765\n");
  EXPECT_EQ(RunProgram("function total(n) {\n"
                       "  var sum = 0\n"
                       "  for (var i = 1; i <= n; i++) sum += i\n"
                       "  return sum\n"
                       "}\n"
                       "sum = \"global\"\n"
                       "? total(10), sum\n"),
            "        55 global\n");
}

TEST_F(Statements, ASwitchTakesWholeNumbersOnly) {
  EXPECT_EQ(Run("switch (\"a\") { case 1: ? 1 }"), "! Velmora: Types do not match:  numeric");
}

TEST_F(Statements, ForInWalksTheMembersOfAnObject) {
  MakeObject("o", {{"alpha", 1}, {"beta", 2}});
  MakeObject("empty", {});
  EXPECT_EQ(Run("n = 0; for (k in o) { n++; ? k }; ? n"), "alpha\nbeta\n         2\n");
  EXPECT_EQ(Run("n = 0; for (k in empty) n++; ? n"), "         0\n");
  EXPECT_EQ(Run("for (k in 5) ? k"), "! Velmora: Types do not match:  object");
}

TEST_F(Statements, WithBlocksReachTheMembersOfTheirObject) {
  MakeObject("o", {{"a", 1}});
  MakeObject("inner", {{"a", 10}});
  EXPECT_EQ(Run("with (o) { a = a + 1 }; ? o.a"), "         2\n");
  // A name the object lacks is the variable of that name, made when missing.
  EXPECT_EQ(Run("with (o) { missing = a }; ? missing"), "         2\n");
  // A parameter that was passed a member reads the member's value.
  EXPECT_EQ(RunProgram("function f(p) { with (inner) { ? p, a } }\nf(o.a)\n"), "         2         10\n");
  // A nested block restores the outer object at its end.
  EXPECT_EQ(Run("with (o) { with (inner) { ? a }; ? a }"), "        10\n         2\n");
}

// A break or continue out of `with` blocks ends them: the outer object is
// back and their saved objects leave the stack, however often the loop runs.
TEST_F(Statements, AJumpOutOfWithBlocksEndsThem) {
  MakeObject("o", {{"a", 1}});
  MakeObject("inner", {{"a", 10}});
  MakeObject("third", {{"a", 100}});
  const Case cases[] = {
      {"for (i = 0; i < 50000; i++) { with (inner) { continue } }; ? i", "     50000\n"},
      {"with (o) { for (i = 0; i < 3; i++) { with (inner) { with (third) { break } } }; ? a }", "         1\n"},
      {"with (o) { switch (1) { case 1: with (inner) { break } }; ? a }", "         1\n"},
      // A finally block still sees the object it was written in.
      {"with (o) { for (i = 0; i < 2; i++) { with (inner) { try { with (third) { continue } } finally { ? a } } }; ? a }",
       "        10\n        10\n         1\n"},
      {"with (o) { for (i = 0; i < 2; i++) { with (inner) { try { try { with (third) { break } } finally { ? a } }"
       " finally { ? a + 1 } } }; ? a }",
       "        10\n        11\n         1\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Run(c.source), c.output) << c.source;
}

TEST_F(Statements, MembersAndElementsOfObjects) {
  MakeObject("o", {{"a", 1}});
  EXPECT_EQ(Run("o.b = 5; ? o.a + o.b"), "         6\n");
  EXPECT_EQ(Run("o[3] = \"three\"; ? o[3]"), "three\n");
  EXPECT_EQ(Run("? o.nothing"), "! Velmora: Variable undefined:  nothing");
  EXPECT_EQ(Run("o.c += 1"), "! Velmora: Variable undefined:  c");
  EXPECT_EQ(Run("? o[99]"), "! Velmora: Element not found or wrong number of indexes");
  EXPECT_EQ(Run("n = 5; ? n.a"), "! Velmora: Types do not match:  object");
}

TEST_F(Statements, ArrayLiteralsAreArraysFilledInSourceOrder) {
  EXPECT_EQ(Run("a = {\"x\", 2, true}; ? a.className, a.length; ? a[0]; ? a[1]; ? a[2]"),
            "Array          3\nx\n         2\ntrue\n");
  EXPECT_EQ(Run("e = {}"), Error(56)) << "a literal needs an expression";
  // A literal in a literal is an array of its own.
  EXPECT_EQ(Run("n = {{1, 2}, 3}; ? n[0].length, n[0][1], n[1]"), "         2          2          3\n");
}

TEST_F(Statements, QuitEndsTheApplication) {
  EXPECT_THROW(Run("quit"), CEndApplicationException);
}

TEST_F(Statements, AnUndefinedNameEndsTheCommand) {
  EXPECT_EQ(Run("? 1; ? nothing; ? 2"), "         1\n! Velmora: Variable undefined:  nothing");
}

TEST_F(Statements, JumpsInsideACodeBlockBelongToTheBlock) {
  RunCases({
      // A break with no loop in its block is the block's error, and nothing
      // of the loop around it is patched into the code already written.
      {"i = 0; while (i < 1) { i++; ? 7, 8, {; break}; }", Error(63)},
      {"i = 0; while (i < 1) { i++; c = {; continue} }", Error(63)},
      // A loop inside the block takes its own jumps; the loop around goes on.
      {"for (i = 0; i < 2; i++) { c = {; for (j = 0; j < 3; j++) { if (j == 1) continue; if (j == 2) break; ? i, j } }; c() }",
       "         0          0\n         1          0\n"},
      // Any error inside a statement block is the block's invalid construct.
      {"c = {; x = }", Error(63)},
  });
}

TEST_F(Statements, CatchAndFinallyClausesInEitherOrder) {
  RunCases({
      {"try { throw new Exception() } finally { ? \"f\" } catch (Exception e) { ? \"c\" }", "c\nf\n"},
      {"try { ? \"body\" } finally { ? \"f\" } catch (Exception e) { ? \"c\" }", "body\nf\n"},
      {"try { } finally { } finally { }", Error(63)},
  });
}

TEST_F(Statements, PrintedListsFollowTheSegmentRules) {
  RunCases({
      // An empty text adds no blank; the last item none either.
      {"? \"a\", \"\", \"b\"", "a b\n"},
      {"? \"\", \"b\"", "b\n"},
      {"? \"a\", \"\"", "a \n"},
      // Each line of a text starts at the column where the text started.
      {"? \"ab\", \"x\\r\\ny\\nz\", 1", "ab x\n   y\n   z          1\n"},
      {"? \"x\\r\\n\", \"y\"", "x\n y\n"},
      // A lone CR is dropped and ends the line piece without a line end.
      {"? \"a\\rb\"", "a\nb\n"},
      // A tab moves on to the next multiple of 8.
      {"? \"ab\\tc\", \"\\td\"", "ab      c       d\n"},
  });
}

TEST_F(Statements, ForInWalksTheObjectOfAStringOrADate) {
  const std::string keys = Run("s = \"abc\"; n = 0; for (k in s) { if (k == \"length\") ? k; n++ }; ? n > 3");
  EXPECT_EQ(keys, "length\ntrue\n");
  EXPECT_EQ(Run("d = new Date(96, 11, 25); t = \"\"; for (k in d) { if (k == \"year\") t = k }; ? t"), "year\n");
  EXPECT_EQ(Run("for (k in 5) ? k"), Error(163, CompilerMessage(136)));
}

TEST_F(Statements, ThisPassedAsAnArgumentIsTheCallersObject) {
  EXPECT_EQ(RunProgram("class C {\n"
                       "  function direct() { return same(this) }\n"
                       "  function viaVariable() { var t = this; return same(t) }\n"
                       "  function toOther(o) { return o.mine(this) }\n"
                       "  function mine(x) { return x == this }\n"
                       "}\n"
                       "function same(x) { return x == o }\n"
                       "o = new C(); p = new C()\n"
                       "? o.direct(), o.viaVariable(), p.toOther(o)\n"),
            "true true false\n");
  // Assigning to the parameter leaves the caller's `this` alone.
  EXPECT_EQ(RunProgram("class C {\n"
                       "  function m() { wipe(this); return this == o }\n"
                       "}\n"
                       "function wipe(x) { x = 5 }\n"
                       "o = new C()\n"
                       "? o.m()\n"),
            "true\n");
}

TEST_F(Statements, ParametersAreVariablesOfTheirOwnInAnySpellingAndLength) {
  EXPECT_EQ(RunProgram("function f(Abc) { return abc + ABC }\n? f(2)\n"), "         4\n");
  // A name longer than the longest name is cut alike in the list and at
  // its uses: the parameter hides no global from the functions it calls.
  const std::string name(40, 'p');
  EXPECT_EQ(RunProgram("function g(" + name + ") { return h() + " + name + " }\n" +  //
                       "function h() { return " + name + " }\n" +                   //
                       name + " = \"global \"\n? g(\"param\")\n"),
            "global param\n");
}

}  // namespace
