// Command strings run from native code, nested in one another; evaluated
// text; code blocks made from text.
#include "script/vm/command_strings.h"

#include "foundation/runtime_mode.h"
#include "script/compiler/code_emitter.h"
#include "foundation/name_table.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "script/vm/conversions.h"
#include "script/vm/expression_names.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/name_lookup.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The native function "command" runs its argument as a command string and
// answers whether it ran to its end.
class CCommandFunction : public INativeFunction {
 public:
  // The function is registered for exactly as long as the object lives, so the object has to be
  // destroyed while the run time is still up.
  CCommandFunction() : m_name(InternNameCopy("command")) { DefineNativeFunction(m_name, this); }
  ~CCommandFunction() override { UndefineNativeFunction(m_name, this); }
  void Call(int, CVar &result, ISupports *) override {
    // The text is copied out of the argument before the nested run, which uses the same value
    // stack.
    const std::string text = ArgText();
    // A nested command that fails gives false here and raises nothing in the outer one.
    CVar::SetLogical(result, RunCommandString(text.c_str()));
  }

 private:
  int16_t m_name;
};

// The native function "leave" ends a modal loop of another layer: its
// argument chooses which loop's exception it throws.
class CLeaveFunction : public INativeFunction {
 public:
  CLeaveFunction() : m_name(InternNameCopy("leave")) { DefineNativeFunction(m_name, this); }
  ~CLeaveFunction() override { UndefineNativeFunction(m_name, this); }
  void Call(int, CVar &, ISupports *) override {
    switch (std::stoi(ArgText())) {
      case 1: throw CEndReadException(1, 2);
      case 2: throw CHTMLNoPasswordException(3, 4);
      case 3: throw CEndMenuException();
      case 4: throw CEndPopupException();
      default: throw CEndRunQueryException();
    }
  }

 private:
  int16_t m_name;
};

// The native function "qualify" answers QualifyExpressionName of its text,
// with alias names when a second argument is true.
class CQualifyFunction : public INativeFunction {
 public:
  CQualifyFunction() : m_name(InternNameCopy("qualify")) { DefineNativeFunction(m_name, this); }
  ~CQualifyFunction() override { UndefineNativeFunction(m_name, this); }
  void Call(int argc, CVar &result, ISupports *) override {
    const std::string text = ArgText();
    // The second argument is asked for only when the call passed one.
    const bool aliasNames = argc > 1 && ArgLogical();
    std::string out;
    QualifyExpressionName(text.c_str(), out, aliasNames);
    CVar::SetString(result, out.c_str(), static_cast<int32_t>(out.size()));
  }

 private:
  int16_t m_name;
};

// Makes the function "command" available to the scripts of every test in this fixture.
class CommandStrings : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    // The run time comes first, because the constructor of the function interns a name and
    // registers it.
    ScriptRuntimeTest::SetUp();
    command_ = std::make_unique<CCommandFunction>();
  }
  void TearDown() override {
    // The function goes before the run time does, as its destructor still removes the
    // registration.
    command_.reset();
    ScriptRuntimeTest::TearDown();
  }

 private:
  std::unique_ptr<CCommandFunction> command_;
};

TEST_F(CommandStrings, RunNestedInOneAnother) {
  // Both commands work on the same x: the inner one raises it to 2 and prints it, then the outer
  // one prints 2 and the answer.
  EXPECT_EQ(Run("x = 1; ok = command(\"x = x + 1; ? x\"); ? x, ok"), "         2\n         2 true\n");
  // Three levels deep, output comes from the inside out: 3 from the innermost, true from the
  // middle one, then true and 4 from the outermost.
  EXPECT_EQ(Run("? command(\"? command('? 3')\"), 4"), "         3\ntrue\ntrue          4\n");
  // The call of f after the nested command shows that the program's own functions are still found
  // once another text has been compiled and run.
  EXPECT_EQ(RunProgram("function f(n) { return n * 2 }\n"
                       "y = 0\n"
                       "command(\"? 'nested'\")\n"
                       "? f(21), y\n"),
            "nested\n        42          0\n");
}

// The nested command prints 1, stops at the undefined variable and does not reach its last
// statement; the outer one goes on with false as the answer.
TEST_F(CommandStrings, AnErrorEndsOnlyTheNestedCommand) {
  EXPECT_EQ(Run("ok = command(\"? 1; y = missing; ? 2\"); ? \"outer\", ok"),
            "         1\nouter false\n");
  EXPECT_EQ(presenter.boxText, "Velmora: Variable undefined:  missing");
  // The registers are the outer run's again: its statements, frames and
  // values go on as before.
  EXPECT_EQ(Run("a = 1; b = command(\"z = missing\") ? 10 : 20; ? a + b"), "        21\n");
  EXPECT_FALSE(IsCallActive());
  EXPECT_EQ(FrameValueCount(), 0);
}

TEST_F(CommandStrings, ACommandOf4096CharactersRunsAndOneLongerDoesNot) {
  std::string text = "? 1";
  // Blanks fill the text up to exactly the limit. They count towards the length, so the one blank
  // more below is refused.
  text += std::string(kMaxCommandLength - text.size(), ' ');
  EXPECT_EQ(Run(text), "         1\n");
  EXPECT_EQ(Run(text + " "), "! Velmora: Line is too long");
}

TEST_F(CommandStrings, AnErrorInTheCompileIsReportedAndNothingRuns) {
  // The good first statement prints nothing, because the whole text is compiled before any of it
  // runs.
  EXPECT_EQ(Run("? 1; ? (2"), "! " + FormatErrorText(62, ""));
}

TEST_F(CommandStrings, EvaluatedTextGivesItsValueOrLeavesItsErrorPending) {
  CVar result;
  // The value is initialised once, reused by the calls that follow and released at the end,
  // whatever it holds by then.
  CVar::Init(result);
  ASSERT_TRUE(EvaluateExpressionText("6 * 7", result));
  EXPECT_EQ(result.tag, TAG_INT);
  EXPECT_EQ(result.w0.n, 42);
  ASSERT_TRUE(EvaluateExpressionText("\"a\" + \"b\"", result));
  EXPECT_STREQ(CVar::TextRecordOf(result)->text, "ab");
  // Statements leave no value behind.
  ASSERT_TRUE(EvaluateText("z = 7", result));
  EXPECT_EQ(GetNameEntry(InternNameCopy("z")).variable->w0.n, 7);

  const int cells = FrameValueCount();
  // The 1 is evaluated before the name fails, so the cell count is compared afterwards to show
  // that no operand stays on the stack.
  EXPECT_FALSE(EvaluateExpressionText("1 + missing", result));
  EXPECT_EQ(GetErrorWord(), 167);
  EXPECT_EQ(FrameValueCount(), cells);
  // An expression must use up the whole text. What is left over makes it fail, and the error
  // carries the full text, not just the rest.
  EXPECT_FALSE(EvaluateExpressionText("1 2", result));
  EXPECT_EQ(GetErrorWord(), 63);
  EXPECT_EQ(GetErrorText(), "1 2");
  EXPECT_FALSE(EvaluateText("   ", result));
  EXPECT_EQ(GetErrorWord(), 56);
  CVar::Release(result);
}

TEST_F(CommandStrings, ObjectTextMustGiveAnObjectWithElements) {
  CVar result;
  CVar::Init(result);
  ASSERT_TRUE(EvaluateObjectText("{1, 2, 3}", result)) << GetErrorWord();
  EXPECT_TRUE(HoldsElements(result));
  // The text evaluates well, but 5 has no elements, so the value is refused after the evaluation
  // and the result no longer holds it.
  EXPECT_FALSE(EvaluateObjectText("5", result));
  EXPECT_EQ(GetErrorWord(), 163);
  EXPECT_EQ(result.tag, TAG_LOGICAL) << "the value was let go";
  EXPECT_FALSE(EvaluateObjectText("1 +", result));
  EXPECT_EQ(GetErrorWord(), 63);
  EXPECT_EQ(GetErrorText(), "1 +");
  CVar::Release(result);
}

TEST_F(CommandStrings, TheExceptionsOfOtherModalLoopsPassThroughARun) {
  // Must stay in scope for the whole test, since each script below calls it by name.
  CLeaveFunction leave;
  // These exceptions are meant for a loop outside the interpreter, so a run lets them through and
  // does not turn them into a script error.
  EXPECT_THROW(Run("leave(\"1\")"), CEndReadException);
  EXPECT_THROW(Run("leave(\"2\")"), CHTMLNoPasswordException);
  EXPECT_THROW(Run("leave(\"3\")"), CEndMenuException);
  EXPECT_THROW(Run("leave(\"4\")"), CEndPopupException);
  try {
    // The throw falls between two assignments; the x printed below is still 1, so the statement
    // after the call did not run.
    Run("x = 1; leave(\"5\"); x = 2");
    ADD_FAILURE() << "the query's loop was not ended";
  } catch (const CEndRunQueryException &) {
  }
  // The run time is whole again: the next command runs.
  EXPECT_EQ(Run("? x"), "         1\n");
  try {
    Run("leave(\"1\")");
  } catch (const CEndReadException &e) {
    // The values are those that "leave" gave the exception, so it arrives unchanged.
    EXPECT_EQ(e.m_first, 1);
    EXPECT_EQ(e.m_second, 2);
  }
}

TEST_F(CommandStrings, ACodeBlockMadeFromTextKeepsItsSource) {
  CVar block;
  CVar::Init(block);
  // The last argument chooses the kind: false makes an expression block, whose source gets "||" in
  // front, and true a block of statements, whose source starts with ";".
  ASSERT_TRUE(MakeCodeBlockFromText("x * 2", block, false));
  EXPECT_EQ(CodeBlockFlags(block.w0.codeRef) & kCodeBlockExpression, kCodeBlockExpression);
  EXPECT_STREQ(CVar::GetCodeBlockSource(block), "||x * 2");
  // The source comes first and the target second: the block is stored in the script variable.
  CVar::Assign(block, *EnsureVariable(InternNameCopy("doubled")));
  // The block looks x up when it is called, so it sees the 21 assigned after it was made.
  EXPECT_EQ(Run("x = 21; ? doubled()"), "        42\n");

  ASSERT_TRUE(MakeCodeBlockFromText("y = 5", block, true));
  EXPECT_STREQ(CVar::GetCodeBlockSource(block), ";y = 5");
  CVar::Assign(block, *EnsureVariable(InternNameCopy("setter")));
  EXPECT_EQ(Run("y = 0; setter(); ? y"), "         5\n");
  EXPECT_FALSE(MakeCodeBlockFromText("1 +", block, false));
  CVar::Release(block);
}

// In an xBase expression's text "=" compares (an index's condition, a
// relation's key); a script's block from text keeps it an assignment.
TEST_F(CommandStrings, AnXbaseTextComparesWithTheEqualsSign) {
  CVar block;
  CVar::Init(block);
  EXPECT_EQ(Run("y = 4"), "");
  // With y at 4 the comparison is false and y stays 4; an assignment would have left 5 behind.
  ASSERT_TRUE(MakeXbaseBlockFromText("y = 5", block));
  EXPECT_STREQ(CVar::GetCodeBlockSource(block), "||y = 5");
  EXPECT_EQ(EvalCodeBlockLogical(block.w0.codeRef), 0);
  EXPECT_EQ(Run("? y"), "         4\n") << "nothing was assigned";
  // Both spellings compare here: 4 = 4 and 4 + 1 == 5 hold, so the answer is 1.
  ASSERT_TRUE(MakeXbaseBlockFromText("y = 4 && y + 1 == 5", block));
  EXPECT_EQ(EvalCodeBlockLogical(block.w0.codeRef), 1);
  EXPECT_FALSE(MakeXbaseBlockFromText("y = ", block));
  // The same text as an ordinary block assigns again, so the xBase reading does not carry over to
  // later compiles.
  ASSERT_TRUE(MakeCodeBlockFromText("y = 5", block, false));
  CVar::Assign(block, *EnsureVariable(InternNameCopy("setter")));
  EXPECT_EQ(Run("setter(); ? y"), "         5\n");
  CVar::Release(block);
}

TEST_F(CommandStrings, ACodeBlockInTheRunningCodeCarriesItsSourceAndConstants) {
  EXPECT_EQ(Run("c = {|s| s + \"!\"}; ? c(\"hi\"), c(\"ho\")"), "hi! ho!\n");
  // Read after the command that made the block has ended: the block still has its source, without
  // the braces.
  const CVar *block = GetNameEntry(InternNameCopy("c")).variable;
  ASSERT_EQ(block->tag, TAG_CODEBLOCK);
  EXPECT_STREQ(CVar::GetCodeBlockSource(*block), "|s| s + \"!\"");
}

TEST_F(CommandStrings, ANullTextRunsTheCommandCompiledLastOnceMore) {
  const auto rerun = [this] {
    // Drops output left from before, so that what is returned comes from the rerun alone.
    TakeOutput();
    RunCommandString(nullptr);
    return TakeOutput();
  };
  EXPECT_EQ(Run("n = 1; ? n"), "         1\n");
  EXPECT_EQ(Run("n = n + 1; ? n"), "         2\n");
  // Run for the third time, the kept command takes n from 2 to 3; the variables are not reset
  // between runs.
  EXPECT_EQ(rerun(), "         3\n");
  // A command that does not compile replaces nothing.
  EXPECT_EQ(Run("? (n"), Error(62));
  EXPECT_EQ(rerun(), "         4\n");
  // A command compiled while the kept one runs again is the next one kept.
  EXPECT_EQ(Run("command(\"? 'inner'\")"), "inner\n");
  // Just the inner command runs: it was compiled after the one that called it and took its place.
  EXPECT_EQ(rerun(), "inner\n");
}

TEST_F(CommandStrings, TextLeftAfterTheStatementsIsAnUnexpectedWord) {
  CVar result;
  CVar::Init(result);
  EXPECT_FALSE(EvaluateText("x = 1 }", result));
  EXPECT_EQ(GetErrorWord(), 97);
  EXPECT_EQ(GetErrorText(), "}");
  // The error names the first word that cannot go on, not the rest of the text. For an expression,
  // as in "1 2" above, it is the whole text.
  EXPECT_FALSE(EvaluateText("x = 1; ) y = 2", result));
  EXPECT_EQ(GetErrorWord(), 97);
  EXPECT_EQ(GetErrorText(), ")");
  EXPECT_EQ(Run("? 1 ]"), Error(97, "]")) << "a command string too";
  CVar::Release(result);
}

TEST_F(CommandStrings, CommandTextRunsQuietlyAndAnswersItsPendingError) {
  EXPECT_EQ(RunCommandText("t = 6 * 7"), 0);
  EXPECT_EQ(GetNameEntry(InternNameCopy("t")).variable->w0.n, 42);
  // The first assignment has run and the last has not, so t is 1 afterwards, not 42 or 2.
  EXPECT_EQ(RunCommandText("t = 1; u = missing; t = 2"), 167) << "the error ends the text, shown nowhere";
  EXPECT_EQ(GetNameEntry(InternNameCopy("t")).variable->w0.n, 1);
  EXPECT_EQ(presenter.boxes + presenter.dialogs, 0);
  // The parenthesis fails the compile, so not even t = 5 takes effect and t keeps its 1.
  EXPECT_EQ(RunCommandText("t = 5; t = (3"), 62) << "a text that does not compile runs nothing";
  EXPECT_EQ(GetNameEntry(InternNameCopy("t")).variable->w0.n, 1);
  EXPECT_FALSE(IsCallActive());
  EXPECT_EQ(FrameValueCount(), 0);
}

TEST_F(CommandStrings, CompiledTextRunsFromItsOwnBufferUntilItsEnd) {
  CCodeEmitter emitter;
  ASSERT_EQ(CompileText("r = \"forty\" + \"-two\"", emitter), 0);
  CVar result;
  CVar::Init(result);
  // The code runs from the emitter's own buffer, so the emitter has to live until the run is over.
  ASSERT_TRUE(RunCodeBuffer(emitter.CodeStart(), emitter.BufferCapacity(), emitter.CodeSize(), emitter.PoolSize(),
                            result));
  EXPECT_STREQ(CVar::GetText(*GetNameEntry(InternNameCopy("r")).variable), "forty-two");
  CCodeEmitter failing;
  // An undefined variable is no compile error: the text compiles with 0 and fails when it runs.
  ASSERT_EQ(CompileText("1 + missing", failing), 0);
  const int cells = FrameValueCount();
  EXPECT_FALSE(RunCodeBuffer(failing.CodeStart(), failing.BufferCapacity(), failing.CodeSize(), failing.PoolSize(),
                             result));
  EXPECT_EQ(GetErrorWord(), 167);
  EXPECT_EQ(FrameValueCount(), cells);
  EXPECT_EQ(presenter.boxes + presenter.dialogs, 0);
  CVar::Release(result);
}

TEST_F(CommandStrings, ACodeBlockIsEvaluatedAsALogical) {
  ASSERT_EQ(Run("limit = 3; small = {|| limit < 5}; big = {|| limit > 5}; called = {|| command(\"limit = 4\")}; "
                "text = {|| \"yes\"}; broken = {|| missing}"),
            "");
  const auto evaluate = [](const char *name) {
    // The answer has three values: 1, 0, or -1 when the body failed and left its error pending.
    return EvalCodeBlockLogical(GetNameEntry(InternNameCopy(name)).variable->w0.codeRef);
  };
  EXPECT_EQ(evaluate("small"), 1);
  EXPECT_EQ(evaluate("big"), 0);
  EXPECT_EQ(evaluate("called"), 1) << "a body that calls runs in a frame of its own";
  // The nested command changed limit from 3 to 4, and the comparison at the end of this test
  // relies on it.
  EXPECT_EQ(GetNameEntry(InternNameCopy("limit")).variable->w0.n, 4);
  EXPECT_EQ(evaluate("broken"), -1);
  EXPECT_EQ(GetErrorWord(), 167);
  // The body runs well but gives a string, and here the error is raised to the caller, unlike the
  // pending one of "broken".
  EXPECT_EQ(RaisedError([&] { evaluate("text"); }), 163);
  CVar block;
  CVar::Init(block);
  ASSERT_TRUE(MakeCodeBlockFromText("limit == 4", block, false));
  EXPECT_EQ(EvalCodeBlockLogical(block.w0.codeRef), 1);
  CVar::Release(block);
}

TEST_F(CommandStrings, AWrappedCodeBlockGivesTheBlockOfItsText) {
  CVar block;
  CVar::Init(block);
  // With the fourth argument, evaluating the block does not compute the text but gives a second
  // block made from it: makeDoubler() returns the doubler, and d(21) is 42.
  ASSERT_TRUE(MakeCodeBlockFromText("|n| n * 2", block, false, true));
  EXPECT_STREQ(CVar::GetCodeBlockSource(block), "|n| n * 2") << "its own parameter list is kept";
  CVar::Assign(block, *EnsureVariable(InternNameCopy("makeDoubler")));
  EXPECT_EQ(Run("d = makeDoubler(); ? d(21)"), "        42\n");
  ASSERT_TRUE(MakeCodeBlockFromText("k + 1", block, false, true));
  // A text without a parameter list of its own gets an empty one.
  EXPECT_STREQ(CVar::GetCodeBlockSource(block), "||k + 1");
  CVar::Assign(block, *EnsureVariable(InternNameCopy("makeNext")));
  EXPECT_EQ(Run("k = 9; n = makeNext(); ? n()"), "        10\n");
  CVar::Release(block);
}

}  // namespace

// A variable of the running function becomes ":name$function:" and one of the program ":name:".
// Only the leading name is replaced, so ".name.length" stays, and an unknown name comes back as it
// was. With alias names on, "m->" is dropped and the name behind it looked up, while "cust->" is
// kept.
TEST_F(CommandStrings, ExpressionTextsNameTheVariablesOfTheRunningFunction) {
  // Registered before the program runs, and it stays so for the single command at the end.
  CQualifyFunction qualify;
  const std::string program =
      "function show(cState, obj) {\n"
      "  ? qualify(\"cState\")\n"
      "  ? qualify(\"  obj.name.length\")\n"
      "  ? qualify(\"m->cState\", true)\n"
      "  ? qualify(\"cust->cState\", true)\n"
      "  ? qualify(\"cust->cState\")\n"
      "  ? qualify(\"unknown\")\n"
      "  ? qualify(\"total\")\n"
      "}\n"
      "total = 5\n"
      "show(\"CA\", 1)\n";
  EXPECT_EQ(RunProgram(program),
            ":cState$show:\n"
            ":obj$show:.name.length\n"
            ":cState$show:\n"
            "cust->cState\n"
            "cust->cState\n"
            "unknown\n"
            ":total:\n");
  EXPECT_EQ(Run("cState = 1; ? qualify(\"cState\")"), "cState\n") << "a command's variables are not mangled";
}
