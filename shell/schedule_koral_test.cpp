// The script task queue under the main frame: posted tasks run one per
// run-next-task message, calls run at once, and what a task raises or ends
// in is reported or passed on as from any nested activation.
#include "script/vm/schedule_koral.h"

#include "objects/dispatch_bag.h"
#include "objects/extern_function.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "foundation/name_table.h"
#include "script/compiler/variable_area.h"
#include "script/vm/registers.h"
#include "shell/frame_window.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> calls;

// A native function of two arguments that a task calls by name.
void Pair(int32_t a, int32_t b) { calls.push_back(std::to_string(a) + "," + std::to_string(b)); }
// What the quit statement ends in.
void Quit() { throw CEndApplicationException(0); }
// What a throw statement that no try block takes ends in.
void Uncaught() { throw CUnCaughtException(CString("from the task")); }
// Native code that calls the code block it is given at once, then reads its
// own argument again.
const char *CallNow(CVar *block, char *text) {
  GetTaskQueue()->RunNow(nullptr, CVar::GetCodeRef(*block), {});
  return text;
}

// Native code that evaluates a code block at once, its object (null for
// none) bound as `this`, and hands back its text, "?" for another value, or
// "failed" when an error ended it.
const char *EvaluateOn(CVar *object, CVar *block) {
  static std::string text;
  ScopedCell value;
  ISupports *self = object->tag == TAG_OBJECT ? object->w0.object : nullptr;
  if (!GetTaskQueue()->RunNowInto(self, CVar::GetCodeRef(*block), {}, *value)) return "failed";
  text = CVar::IsStringTag(value->tag) ? CVar::GetText(*value) : "?";
  return text.c_str();
}

LRESULT CALLBACK Frame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return FrameWindowProcedure(hwnd, message, wParam, lParam);
}

class TaskQueue : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    calls.clear();
    frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetFrameWindow(frame);
    static constexpr int32_t pairTypes[] = {kTypeVoid, kTypeInt32, kTypeInt32};
    pair = static_cast<uint16_t>(DeclareNativeFunction("Pair", kCallLeftToRight, NativeEntryOf(&Pair), 3, pairTypes, 0, 0));
    queue = GetTaskQueue();
    static constexpr int32_t callNowTypes[] = {kTypeText, kTypeValue, kTypeText};
    DeclareNativeFunction("CallNow", kCallLeftToRight, NativeEntryOf(&CallNow), 3, callNowTypes, 0, 0);
    static constexpr int32_t evaluateOnTypes[] = {kTypeText, kTypeValue, kTypeValue};
    DeclareNativeFunction("EvaluateOn", kCallLeftToRight, NativeEntryOf(&EvaluateOn), 3, evaluateOnTypes, 0, 0);
  }
  void TearDown() override {
    session.Pump();
    SetFrameWindow(nullptr);
    DestroyWindow(frame);
    ScriptRuntimeTest::TearDown();
  }
  TaskArguments Arguments(std::vector<int32_t> values) {
    TaskArguments cells = queue->AllocArgCells(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) CVar::SetInt(*cells[i], values[i]);
    return cells;
  }
  // The code block a script variable holds.
  uint32_t CodeBlockIn(const char *variable) { return GetNameEntry(LookupName(variable)).variable->w0.codeRef; }
  bool DispatchOne() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    DispatchMessageA(&msg);
    return true;
  }

  WindowTestSession session;
  TestWindowClass frameClass{"TaskFrame", Frame};
  HWND frame = nullptr;
  uint16_t pair = 0;
  IKoralSchedule *queue = nullptr;
};

TEST_F(TaskQueue, PostedTasksRunInPostingOrderOnePerMessage) {
  for (int32_t n : {1, 2, 3}) queue->Post(nullptr, pair, Arguments({n, n * 10}), nullptr);
  EXPECT_TRUE(calls.empty());
  const std::vector<std::vector<std::string>> after = {{"1,10"}, {"1,10", "2,20"}, {"1,10", "2,20", "3,30"}};
  for (const auto &expected : after) {
    ASSERT_TRUE(DispatchOne());
    EXPECT_EQ(calls, expected);
  }
  EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(TaskQueue, APausedQueueKeepsItsTasksUntilResumedOrRunAll) {
  queue->Pause();
  queue->Post(nullptr, pair, Arguments({1, 2}), nullptr);
  session.Pump();
  EXPECT_TRUE(calls.empty());
  queue->RunAll();
  EXPECT_EQ(calls, std::vector<std::string>{"1,2"});
  EXPECT_FALSE(queue->IsRunning()) << "paused again as before";
  queue->Post(nullptr, pair, Arguments({3, 4}), nullptr);
  queue->Resume();
  session.Pump();  // the message posted with the task
  EXPECT_EQ(calls, (std::vector<std::string>{"1,2", "3,4"}));
}

TEST_F(TaskQueue, ArgumentCellsAreFreedAfterTheCallEvenWhenItFails) {
  const int32_t cellsBefore = VarCellsInUse();
  queue->RunNow(nullptr, pair, Arguments({5, 6}));
  EXPECT_EQ(calls, std::vector<std::string>{"5,6"});
  queue->RunNow(nullptr, pair, Arguments({7}));  // one argument short: error 58 ends the task
  EXPECT_NE(presenter.boxText + presenter.dialogMessage, "");
  EXPECT_EQ(VarCellsInUse(), cellsBefore);
  SetErrorWord(0);
}

TEST_F(TaskQueue, TheDoneFlagClearsWhenTheTaskLeavesTheQueue) {
  int32_t taken = 1, removed = 1;
  queue->Post(nullptr, pair, Arguments({1, 1}), &taken);
  const uint32_t second = queue->Post(nullptr, pair, Arguments({2, 2}), &removed);
  EXPECT_NE(queue->Remove(second), nullptr);
  EXPECT_EQ(removed, 0);
  ASSERT_TRUE(DispatchOne());
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"1,1"});
}

TEST_F(TaskQueue, ACallNowAnswersTheResult) {
  Run("c = {|a| a * 2}");
  TaskArguments arguments = Arguments({21});
  TaskResult result = queue->RunNow(nullptr, CodeBlockIn("c"), std::move(arguments));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)->w0.n, 42);
}

// Into the caller's cell: what the cell held goes, the result takes its
// place; a call that fails leaves the cell cleared and frees its arguments.
TEST_F(TaskQueue, ACallNowIntoACellReplacesWhatItHeldAndAFailureLeavesItCleared) {
  Run("c = {|a| \"<\" + a + \">\"}");
  const int32_t cellsBefore = VarCellsInUse();
  ScopedCell cell;
  CVar::SetCString(*cell, "held before");
  TaskArguments word = queue->AllocArgCells(1);
  CVar::SetCString(*word[0], "row");
  ASSERT_TRUE(queue->RunNowInto(nullptr, CodeBlockIn("c"), std::move(word), *cell));
  EXPECT_EQ(std::string(CVar::GetText(*cell)), "<row>");
  EXPECT_FALSE(queue->RunNowInto(nullptr, pair, Arguments({7}), *cell));  // one argument short
  EXPECT_EQ(cell->tag, TAG_LOGICAL);
  EXPECT_EQ(cell->w0.n, 0);
  EXPECT_EQ(VarCellsInUse(), cellsBefore);
  SetErrorWord(0);
}

TEST_F(TaskQueue, AnObjectClosedWhileItsTaskWaitedMakesTheTaskDoNothing) {
  Run("c = {|| Pair(1, 2)}");
  auto *object = new CBDispatchBagDebug;
  queue->Post(object, CodeBlockIn("c"), {}, nullptr);
  object->Close();
  object->Release();  // the task still holds it
  session.Pump();
  EXPECT_TRUE(calls.empty());
}

TEST_F(TaskQueue, TheEndOfTheApplicationIsNotKeptByTheTask) {
  static constexpr int32_t quitTypes[] = {kTypeVoid};
  const int16_t quit = DeclareNativeFunction("Quit", kCallLeftToRight, NativeEntryOf(&Quit), 1, quitTypes, 0, 0);
  EXPECT_THROW(queue->RunNow(nullptr, static_cast<uint16_t>(quit), {}), CEndApplicationException);
  EXPECT_TRUE(queue->IsRunning()) << "the queue was resumed on the way out";
}

TEST_F(TaskQueue, RunTextRunsWithoutThisAndRaisesWhatFailed) {
  queue->RunText("Pair(8, 9)");
  EXPECT_EQ(calls, std::vector<std::string>{"8,9"});
  EXPECT_NE(RaisedError([&] { queue->RunText("Pair(1)"); }), 0);
}

// A script try block around the native call takes what the task raised: the
// native code between is left, and nothing goes on with the values the
// handler dropped (the text argument the native function hands back).
TEST_F(TaskQueue, AScriptTryOutsideTakesWhatTheTaskRaised) {
  EXPECT_EQ(Run("n = 5; t = \"kept\"; r = \"none\"\n"
                "try { r = CallNow({|| n.nothing}, t) } catch (Exception e) { ? \"caught\" }\n? r, t"),
            "caught\nnone kept\n");
  EXPECT_TRUE(queue->IsRunning());
  SetErrorWord(0);
}

// A throw that no try block takes is shown, as at the top, and ends the task.
TEST_F(TaskQueue, AnExceptionNoTryTakesIsReportedAndEndsTheTask) {
  static constexpr int32_t throwTypes[] = {kTypeVoid};
  const int16_t thrower =
      DeclareNativeFunction("Uncaught", kCallLeftToRight, NativeEntryOf(&Uncaught), 1, throwTypes, 0, 0);
  presenter.boxText.clear();
  EXPECT_EQ(queue->RunNow(nullptr, static_cast<uint16_t>(thrower), {}), nullptr);
  EXPECT_EQ(presenter.boxText, "from the task");
}
// A block evaluated at once sees its object as `this`, also while it
// evaluates another block on another object, and the code that asked for
// it keeps its own `this`; a closed object's block is not run.
TEST_F(TaskQueue, ABlockEvaluatedAtOnceSeesItsObjectAsThisAndTheCallerKeepsItsOwn) {
  EXPECT_EQ(RunProgram("o = new Object(); o.name = \"o\"; q = new Object(); q.name = \"q\"\n"
                       "? EvaluateOn(o, {|| this.name})\n"
                       "? EvaluateOn(o, {|| this.name + EvaluateOn(q, {|| this.name}) + this.name})\n"
                       "p = new P()\n"
                       "? p.Both()\n"
                       "class P {\n"
                       "  this.name = \"p\"\n"
                       "  function Both() {\n"
                       "    return this.name + EvaluateOn(o, {|| this.name + EvaluateOn(this, {|| this.name})}) + this.name\n"
                       "  }\n"
                       "}\n"),
            "o\noqo\npoop\n");
  Run("c = {|| Pair(1, 2)}");
  auto *object = new CBDispatchBagDebug;
  object->Close();
  ScopedCell cell;
  CVar::SetCString(*cell, "held before");
  EXPECT_TRUE(queue->RunNowInto(object, CodeBlockIn("c"), {}, *cell));
  EXPECT_EQ(cell->tag, TAG_LOGICAL);
  EXPECT_TRUE(calls.empty());
  object->Release();
}

// Evaluated over and over from a loop, a block leaves the loop going on
// with nothing of its own left on the value stack, in the frames or in the
// pool of cells.
TEST_F(TaskQueue, BlocksEvaluatedAtOnceLeaveTheirCallerAsTheyFoundIt) {
  Run("o = new Object(); o.name = \"x\"; c = {|| o.name + \"y\"}");
  const InterpreterRegisters before = Registers();
  const int32_t cellsBefore = VarCellsInUse();
  ScopedCell cell;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(queue->RunNowInto(nullptr, CodeBlockIn("c"), {}, *cell)) << i;
    EXPECT_EQ(std::string(CVar::GetText(*cell)), "xy");
  }
  EXPECT_EQ(Registers().sp, before.sp);
  EXPECT_EQ(Registers().fp, before.fp);
  EXPECT_EQ(Registers().frameBytes, before.frameBytes);
  EXPECT_EQ(Registers().callDepth, before.callDepth);
  EXPECT_EQ(VarCellsInUse(), cellsBefore);
  EXPECT_EQ(RunProgram("s = \"\"\n"
                       "for (i = 0; i < 50; i++) { s = s + EvaluateOn(o, {|| this.name}) }\n"
                       "? s\n"
                       "? \"went on\"\n"),
            std::string(50, 'x') + "\nwent on\n");
}

// What a block evaluated at once raises reaches the script as from the
// stub's call: a try block in the caller's frame or further out takes it,
// also a throw from a function the block calls; left to nobody, the error
// dialog names the procedure that asked (no line: the call came from native
// code), Cancel ends that evaluation alone and Ignore skips it, and the
// caller goes on either way.
TEST_F(TaskQueue, WhatABlockEvaluatedAtOnceRaisesReachesTheScriptAsFromTheStub) {
  const std::string functions =
      "function Through(b) { return EvaluateOn(null, b) }\n"
      "function Thrower() { throw new Exception() }\n"
      "function Named(o) { return EvaluateOn(o, {|| this.name + n.nothing}) }\n";
  struct Case {
    const char *body;
    int answer;
    const char *shown;
    const char *procedure;  // of the error dialog; null: no dialog
  } cases[] = {
      {"try { ? EvaluateOn(null, {|| n.nothing}) } catch (Exception e) { ? \"caught\", e.code }\n? \"after\"\n",
       IDCANCEL, "caught        163\nafter\n", nullptr},
      {"try { ? Through({|| n.nothing}) } catch (Exception e) { ? \"caught\", e.code }\n? \"after\"\n", IDCANCEL,
       "caught        163\nafter\n", nullptr},
      {"try { ? Through({|| Through({|| n.nothing})}) } catch (Exception e) { ? \"caught\", e.code }\n", IDCANCEL,
       "caught        163\n", nullptr},
      {"try { ? EvaluateOn(null, {|| Thrower()}) } catch (Exception e) { ? \"thrown\" }\n? \"after\"\n", IDCANCEL,
       "thrown\nafter\n", nullptr},
      {"try { ? Through({|| Thrower()}) } catch (Exception e) { ? \"thrown\" }\n? \"after\"\n", IDCANCEL,
       "thrown\nafter\n", nullptr},
      {"try { ? Through({|| Through({|| Thrower()})}) } catch (Exception e) { ? \"thrown\" }\n? \"after\"\n",
       IDCANCEL, "thrown\nafter\n", nullptr},
      {"? EvaluateOn(null, {|| n.nothing})\n? \"after\"\n", IDCANCEL, "failed\nafter\n", "TEST"},
      {"? EvaluateOn(null, {|| n.nothing})\n? \"after\"\n", IDIGNORE, "?\nafter\n", "TEST"},
      {"? Through({|| n.nothing})\n? \"after\"\n", IDCANCEL, "failed\nafter\n", "Through"},
      {"o = new Object(); o.name = \"o\"\n? Named(o)\n? \"after\"\n", IDCANCEL, "failed\nafter\n", "Named"},
      // The inner block's error ends its evaluation without a word in the
      // outer block's quiet mode; still pending when the outer block ends,
      // it fails that one too, and only then is it reported.
      {"? Through({|| \"a\" + Through({|| n.nothing})})\n? \"after\"\n", IDCANCEL, "failed\nafter\n", "Through"},
  };
  for (const Case &c : cases) {
    presenter.AwaitDialog(c.answer);
    const int dialogsBefore = presenter.dialogs;
    EXPECT_EQ(RunProgram("n = 5\n" + std::string(c.body) + functions), c.shown) << c.body;
    EXPECT_EQ(presenter.dialogs - dialogsBefore, c.procedure ? 1 : 0) << c.body;
    if (c.procedure) {
      EXPECT_EQ(presenter.dialogMessage, FormatErrorText(163, "object")) << c.body;
      EXPECT_EQ(presenter.dialogProcedure, c.procedure) << c.body;
      EXPECT_EQ(presenter.dialogLine, 0) << c.body;
    }
    SetErrorWord(0);
  }
}
}  // namespace
