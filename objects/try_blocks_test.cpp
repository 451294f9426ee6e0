// Try, catch, finally and throw, and run-time errors that become script
// exceptions.
#include "script/vm/try_blocks.h"

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "script/vm/orvik_exception.h"
#include "script/vm/registers.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TryBlocks : public ScriptRuntimeTest {
 protected:
  // The code and message of the Exception object in the variable.
  std::pair<int32_t, std::string> ExceptionIn(const char *name) {
    const CVar *cell = GetNameEntry(InternNameCopy(name)).variable;
    if (!cell || cell->tag != TAG_OBJECT) return {-1, "no object"};
    auto *exception = GetInterfaceAs<IOrvikException>(cell->w0.object, IID_IOrvikException);
    if (!exception) return {-1, "no exception"};
    return {exception->Code(0, 0), exception->Message(nullptr, 0)};
  }
};

TEST_F(TryBlocks, ARunTimeErrorInACalleeIsCaughtWithItsNumber) {
  Run("caught = 0");  // outlives the program
  EXPECT_EQ(RunProgram("function callee() {\n"
                       "  var local = 1\n"
                       "  return 1 + missing\n"
                       "}\n"
                       "local = \"outer\"\n"
                       "try {\n"
                       "  callee()\n"
                       "  ? \"not reached\"\n"
                       "} catch (Exception e) {\n"
                       "  caught = e\n"
                       "  ? \"caught\", local\n"
                       "}\n"
                       "? \"after\"\n"),
            "caught outer\nafter\n");
  EXPECT_EQ(ExceptionIn("caught"), std::make_pair(167, std::string("Velmora: Variable undefined:  missing")));
  // The frames of the callee are gone; nothing is left active.
  EXPECT_FALSE(IsTryActive());
  EXPECT_FALSE(IsCallActive());
}

TEST_F(TryBlocks, TheExceptionCarriesTheErrorsNumberAndText) {
  Run("try { x = 1 + missing } catch (Exception e) { caught = e }");
  EXPECT_EQ(ExceptionIn("caught"), std::make_pair(167, std::string("Velmora: Variable undefined:  missing")));
}

TEST_F(TryBlocks, AReturnInsideTryFinallyRunsTheFinallyAndKeepsItsValue) {
  EXPECT_EQ(RunProgram("function f() {\n"
                       "  x = 1\n"
                       "  try {\n"
                       "    return x * 42\n"
                       "  } finally {\n"
                       "    x = 100\n"
                       "    ? \"finally\"\n"
                       "  }\n"
                       "  return 0\n"
                       "}\n"
                       "? f()\n"),
            "finally\n        42\n");
  // Nested finally blocks of the same function run inside out.
  EXPECT_EQ(RunProgram("function g() {\n"
                       "  try { try { return \"value\" } finally { ? \"inner\" } } finally { ? \"outer\" }\n"
                       "}\n"
                       "? g()\n"),
            "inner\nouter\nvalue\n");
}

TEST_F(TryBlocks, ABreakOutOfATryRunsTheFinallyAndThenJumps) {
  EXPECT_EQ(Run("for (i = 0; i < 5; i++) { try { if (i == 2) break; ? i } finally { ? \"f\" + i } }; ? \"end\", i"),
            "         0\nf0\n         1\nf1\nf2\nend          2\n");
}

// A handler goes on with the loops and `with` blocks around its try: their
// enumerators and saved `with` objects stay, and the `with` object is the
// one the try began with.
TEST_F(TryBlocks, AHandlerKeepsTheLoopsAndWithBlocksAroundTheTry) {
  Run("o = new Object(); o.a = 1; o.b = 2; p = new Object(); p.x = \"p\"; q = new Object(); q.x = \"q\"");
  const struct {
    const char *source;
    const char *output;
  } cases[] = {
      {"for (k in o) { try { throw new Exception() } catch (Exception e) { ? k } }; ? \"end\"", "a\nb\nend\n"},
      {"for (k in o) { try { continue } finally { ? k } }; ? \"end\"", "a\nb\nend\n"},
      {"with (p) { for (k in o) { try { try { with (q) { throw new Exception() } } finally { ? k } }"
       " catch (Exception e) { ? x } } }",
       "a\np\nb\np\n"},
      {"with (p) { with (q) { try { with (o) { throw new Exception() } } catch (Exception e) { ? x } }; ? x }",
       "q\np\n"},
      // A run-time error reaches the handler the same way, raised in the try
      // itself, in a callee or in the nested activation of a code block.
      {"for (k in o) { try { missingName } catch (Exception e) { ? k } }; ? \"end\"", "a\nb\nend\n"},
      {"with (p) { for (k in o) { try { with (q) { y = missingName } } catch (Exception e) { ? k, x } } }; ? \"end\"",
       "a p\nb p\nend\n"},
      {"c = {; t = missingName}; for (k in o) { try { c() } catch (Exception e) { ? k } }; ? \"end\"",
       "a\nb\nend\n"},
      {"for (k in o) { try { try { missingName } finally { ? \"f\" + k } } catch (Exception e) { ? k } }",
       "fa\na\nfb\nb\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(Run(c.source), c.output) << c.source;
  // Inside a function, where the values of the frame lie above its base.
  EXPECT_EQ(RunProgram("function f() {\n"
                       "  for (k in o) { try { missingName } catch (Exception e) { ? k } }\n"
                       "  return \"done\"\n"
                       "}\n"
                       "function g() { return h() }\n"
                       "function h() { return 1 + missingName }\n"
                       "function each() {\n"
                       "  with (p) { for (k in o) { try { g() } catch (Exception e) { ? k, x } } }\n"
                       "}\n"
                       "? f()\n"
                       "each()\n"),
            "a\nb\ndone\na p\nb p\n");
  EXPECT_FALSE(IsTryActive());
}

TEST_F(TryBlocks, AFinallyAloneLetsTheExceptionGoOnToTheEnclosingTry) {
  EXPECT_EQ(Run("try { try { x = missing } finally { ? \"inner finally\" } } catch (Exception e) { ? \"outer\" }"),
            "inner finally\nouter\n");
}

TEST_F(TryBlocks, AnExceptionInACatchBlockRunsItsFinallyBeforeGoingOutwards) {
  EXPECT_EQ(Run("try {\n"
                "  try { x = missing } catch (Exception e) { ? \"catch\"; y = alsoMissing } finally { ? \"finally\" }\n"
                "} catch (Exception e2) { ? \"outer\"; caught = e2 }"),
            "catch\nfinally\nouter\n");
  EXPECT_EQ(ExceptionIn("caught").second, "Velmora: Variable undefined:  alsoMissing");
}

TEST_F(TryBlocks, ClausesMatchByClassAndExceptionCatchesAll) {
  // Classes of the script's own that extend Exception: the clause of the
  // class, or of one of its bases, takes it.
  EXPECT_EQ(RunProgram("class MyError extends Exception {\n  this.extra = 7\n}\n"
                       "class Deeper extends MyError {\n}\n"
                       "try { e = new MyError(); e.code = 3; throw e }\n"
                       "catch (Other x) { ? \"other\" } catch (MyError x) { ? \"mine\", x.code, x.extra }\n"
                       "try { throw new Deeper() } catch (Other x) { ? \"other\" } catch (MyError x) { ? \"base\" }\n"),
            "mine          3          7\nbase\n");
  EXPECT_EQ(Run("try { x = missing } catch (Other e) { ? \"other\" } catch (exception e) { ? \"any\" }"), "any\n");
  // No clause of any active try matches: the exception ends the run.
  EXPECT_EQ(Run("try { x = missing } catch (Other e) { ? \"other\" }"),
            "! uncaught Velmora: Variable undefined:  missing");
}

TEST_F(TryBlocks, AnUncaughtThrowEndsTheRunWithItsMessage) {
  EXPECT_EQ(Run("try { x = missing } catch (Exception e) { saved = e }; ? \"thrown\"; throw saved; ? \"not reached\""),
            "thrown\n! uncaught Velmora: Variable undefined:  missing");
  // Thrown inside a try that does not take it, the same.
  EXPECT_EQ(Run("try { throw saved } catch (Other e) { ? \"other\" }"),
            "! uncaught Velmora: Variable undefined:  missing");
  EXPECT_FALSE(IsTryActive());
}

TEST_F(TryBlocks, ThrownExceptionsAreCaughtAndRethrown) {
  Run("try { x = missing } catch (Exception e) { saved = e }");
  EXPECT_EQ(Run("try { throw saved } catch (Exception e) { ? \"caught\", e == saved }"), "caught true\n");
  EXPECT_EQ(RunProgram("function thrower(e) { throw e }\n"
                       "try { x = missing } catch (Exception e) { saved = e }\n"
                       "try { thrower(saved) } catch (Exception again) { ? \"again\" }\n"),
            "again\n");
  EXPECT_EQ(Run("throw 5"), "! Velmora: Types do not match:  object");
}

TEST_F(TryBlocks, AnErrorInsideACodeBlockUnwindsItsNativeActivation) {
  // A statement block runs in a nested activation: the handler lies in the
  // outer one.
  EXPECT_EQ(Run("t = 0; c = {; t = missing}; try { c(); ? \"no\" } catch (Exception e) { ? \"caught\" }; ? \"on\""),
            "caught\non\n");
  // An expression block's error is raised after the block ended.
  EXPECT_EQ(Run("c = {|| 1 + missing}; try { ? c() } catch (Exception e) { ? \"caught\" }"), "caught\n");
  EXPECT_FALSE(IsCallActive());
}

TEST_F(TryBlocks, AJumpOutOfNestedTryStatementsRunsEveryFinallyAndLeavesNoRecord) {
  struct Case {
    const char *source;
    const char *output;
  } cases[] = {
      {"for (i = 0; i < 3; i++) {\n"
       "  try { try { break } finally { ? \"f1\" } } catch (Exception e) { ? \"wrong\" } finally { ? \"f2\" }\n"
       "}\n"
       "? \"after\", i\n",
       "f1\nf2\nafter          0\n"},
      {"for (j = 0; j < 2; j++) { try { try { try { continue } finally { ? \"c1\" } } finally { ? \"c2\" } } finally { ? \"c3\" } }\n",
       "c1\nc2\nc3\nc1\nc2\nc3\n"},
      // A loop inside the outer try: the break leaves only the inner one.
      {"try { while (true) { try { try { break } finally { ? \"a\" } } finally { ? \"b\" } }; ? \"in\" } finally { ? \"c\" }\n",
       "a\nb\nin\nc\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RunProgram(c.source), c.output) << c.source;
    EXPECT_FALSE(IsTryActive()) << c.source;
  }
  // No record of the loop's try statements is left to take a later error.
  EXPECT_EQ(RunProgram("for (i = 0; i < 3; i++) { try { try { break } finally { } } catch (Exception e) { ? \"wrong\" } }\n"
                       "x = missing\n"),
            "! Velmora: Variable undefined:  missing");
}

TEST_F(TryBlocks, ScriptsReadAndSetTheCodeAndMessage) {
  EXPECT_EQ(Run("try { x = missing } catch (Exception e) { ? e.code, e.message, e.className }"),
            "       167 Velmora: Variable undefined:  missing Exception\n");
  EXPECT_EQ(Run("e = new Exception(); ? e.code, e.message == \"\"; e.code = 42; e.message = \"Out of widgets\"\n"
                "try { throw e } catch (Exception x) { ? x.code, x.message }"),
            "         0 true\n        42 Out of widgets\n");
  EXPECT_EQ(Run("throw new Exception()"), "! uncaught ");
}

TEST_F(TryBlocks, ARunThatEndsInsideATryLeavesNoTryRecordBehind) {
  EXPECT_THROW(Run("try { quit } catch (Exception e) { ? \"no\" }"), CEndApplicationException);
  EXPECT_FALSE(IsTryActive());
  // Errors after it reach the prompt, not the try of the earlier command.
  EXPECT_EQ(Run("x = missing"), "! Velmora: Variable undefined:  missing");
}

}  // namespace
