// Frames and code blocks: the records of in-memory code are their owners',
// blocks evicted while a callee runs are read again on return, and the
// value stack keeps its capacity of 16 KB of 20-byte cells.
#include "script/vm/call_frames.h"

#include "foundation/name_table.h"
#include "script/vm/calls.h"
#include "script/compiler/loaded_code_table.h"
#include "script/vm/program.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CallFrames = ScriptRuntimeTest;

TEST_F(CallFrames, WithNothingElseOnTheStack819CellsFitAndThe820thPushFails) {
  for (uint32_t i = 0; i < kValueStackCells; ++i) PushRawInt(static_cast<int32_t>(i));
  EXPECT_EQ(RaisedError([] { PushRawInt(0); }), 148);
  EXPECT_EQ(FrameValueCount(), static_cast<int>(kValueStackCells));
  DropValues(static_cast<int>(kValueStackCells));
  EXPECT_EQ(ValueStackRoom(), kValueStackBytes);
}

// However the frames went (returns of the loop's own calls, a method's, a
// code block's, an error caught below them), the stack's whole room is the
// caller's again: 819 cells fit, the 820th push fails.
TEST_F(CallFrames, FramesGoneGiveTheCallerTheWholeStackBack) {
  const char *programs[] = {
      "function deep(n) { if (n > 0) deep(n - 1); return n }\n? deep(40)\n",
      "class T { function deep(n) { if (n > 0) this.deep(n - 1); return n } }\n? new T().deep(40)\n",
      "c = {|n| n > 0 ? c(n - 1) : 0}\n? c(40)\n",
      "function deep(n) { if (n > 0) deep(n - 1); return 1 + missing }\ntry { deep(40) } catch (Exception e) { ? 0 }\n",
  };
  for (const char *program : programs) {
    EXPECT_NE(RunProgram(program), "") << program;
    ASSERT_EQ(FrameValueCount(), 0) << program;
    uint32_t pushed = 0;
    while (pushed <= kValueStackCells && RaisedError([] { PushRawInt(0); }) == 0) ++pushed;
    EXPECT_EQ(pushed, kValueStackCells) << program;
    DropValues(static_cast<int>(pushed));
  }
}

TEST_F(CallFrames, AFrameTakesItsSizeOfTheStack) {
  InterpreterRegisters &r = Registers();
  r.procName = InternNameCopy("named");
  PushCallFrame(0, true, false, nullptr);
  EXPECT_EQ(ValueStackRoom(), kValueStackBytes - kFrameBytes - 5);
  EXPECT_TRUE(IsCallActive());
  PopCallFrame(nullptr);
  EXPECT_EQ(ValueStackRoom(), kValueStackBytes);
  EXPECT_FALSE(IsCallActive());
  // The outermost frame of a run, unnamed, is no call.
  r.procName = -1;
  PushCallFrame(0, false, false, nullptr);
  EXPECT_FALSE(IsCallActive());
  PopCallFrame(nullptr);
}

TEST_F(CallFrames, TheRecordOfAnInMemoryBlockStaysItsOwnersWhateverItsUseCount) {
  // The system freed a one-block in-memory program's record as a string-heap
  // item once its use count reached 3; these records live on the native
  // stack or in the run time's data, so a pop never frees one (a record on
  // this test's stack freed as a heap item would end the test under the
  // address sanitizer).
  uint8_t code[64] = {};
  BlockRecord block;
  block.code = code;
  block.capacity = sizeof code;
  block.loaded = 1;
  block.useCount = 3;
  InterpreterRegisters &r = Registers();
  for (int run = 0; run < 3; ++run) {
    PushCallFrame(0, false, false, nullptr);
    r.currentBlock = &block;
    r.blockTable = &block;
    r.blockCount = 1;
    r.procCount = kInMemoryProgram;
    PopCallFrame(nullptr);
  }
  EXPECT_EQ(block.useCount, 3);
  EXPECT_EQ(block.code, code);
  // Command strings, evaluations and code blocks run again and again.
  EXPECT_EQ(Run("c = {|n| n + 1}; x = 0; for (i = 0; i < 5; i++) x = c(x); ? x"), "         5\n");
}

TEST_F(CallFrames, AReturnIntoABlockEvictedMeanwhileReadsItAgain) {
  // The program's main code fills more than one block: the caller stays in
  // block 0 while the function at the end runs in a later block.
  std::string source = "? \"before\", f(), \"after\"\n";
  for (int i = 0; i < 400; ++i) source += "x = " + std::to_string(i) + "\n";
  source += "function f() { evictAll(); return 7 }\n";
  struct CEvictAll : INativeFunction {
    int16_t name = InternNameCopy("evictAll");
    bool callerEvicted = false;
    CEvictAll() { DefineNativeFunction(name, this); }
    ~CEvictAll() override { UndefineNativeFunction(name, this); }
    void Call(int, CVar &, ISupports *) override {
      EvictAll(0);
      // The caller's block (block 0 of the running program) is gone.
      callerEvicted = !Registers().blockTable[0].loaded && Registers().currentBlock != &Registers().blockTable[0];
    }
  } evict;
  EXPECT_EQ(RunProgram(source), "before          7 after\n");
  EXPECT_TRUE(evict.callerEvicted);
}

// A callee of the running program keeps the program's tables in the
// registers, and a code block runs with its own; whichever frame went last,
// each caller finds its tables as it had them. `tables()` shows them.
TEST_F(CallFrames, EachFrameRunsWithItsOwnProgramTablesAndItsCallerGetsItsBack) {
  struct CTables : INativeFunction {
    int16_t name = InternNameCopy("tables");
    CTables() { DefineNativeFunction(name, this); }
    ~CTables() override { UndefineNativeFunction(name, this); }
    void Call(int, CVar &result, ISupports *) override {
      const InterpreterRegisters &r = Registers();
      const std::string shown = std::to_string(r.procCount) + "/" + std::to_string(r.blockCount) + "/" +
                                (r.procTable ? "table" : "none");
      CVar::SetCString(result, shown.c_str());
    }
  } tables;
  // OTHER is another program, which runs with its own tables.
  ASSERT_NE(CompileProgramText("return tables()\n", "OTHER.JS"), nullptr);
  const std::string calls = "outer(1)\nouter(2)\n? tables() == inner(0)\n";
  const std::string functions =
      "function inner(n) { return tables() }\n"
      "function outer(n) {\n"
      "  a = tables()\n  b = inner(n)\n  c = {|x| tables()}\n  d = c(1)\n  e = inner(n)\n  f = OTHER()\n"
      "  ? a == b, a == tables(), a == d, a == e, a == f, a == tables()\n}\n";
  // The calls made by the loop, and made by the general path from another
  // block.
  std::string apart = calls;
  for (int i = 0; i < 400; ++i) apart += "x = " + std::to_string(i) + "\n";
  for (const std::string &source : {calls + functions, apart + functions})
    EXPECT_EQ(RunProgram(source), "true true false true false true\ntrue true false true false true\ntrue\n") << source;
}

TEST_F(CallFrames, AFunctionCalledFromAnotherBlockRunsInItsOwnBlockEveryTime) {
  // Block 0 calls `f` in a later block again and again (its plan is made by
  // the first call); `g` beside it calls it from its own block.
  std::string source = "? f(1), f(2), g(3), f(4)\n";
  for (int i = 0; i < 400; ++i) source += "x = " + std::to_string(i) + "\n";
  source += "function f(n) { return n * 10 }\nfunction g(n) { return f(n) + f(n) + 1 }\n";
  EXPECT_EQ(RunProgram(source), "        10         20         61         40\n");
}

}  // namespace

namespace {

TEST_F(CallFrames, AProgramOfFunctionsOnlyRunsItsFunctionOfTheProgramsName) {
  EXPECT_EQ(RunProgram("function helper() { return \"helped\" }\n"
                       "function TEST() { ? \"started\", helper() }\n"),
            "started helped\n");
}

TEST_F(CallFrames, AProgramLoadedAgainWhileItRunsKeepsRunningItsOwnCode) {
  struct CReload : INativeFunction {
    int16_t name = InternNameCopy("reload");
    CReload() { DefineNativeFunction(name, this); }
    ~CReload() override { UndefineNativeFunction(name, this); }
    void Call(int, CVar &, ISupports *) override { CompileProgramText("? \"new load\"\n", "TEST.JS"); }
  } reload;
  EXPECT_EQ(RunProgram("function f() { return \"old load\" }\n"
                       "reload()\n"
                       "? f()\n"),
            "old load\n");
  // The new load is the program of that name from now on.
  EXPECT_EQ(Run("TEST()"), "new load\n");
}

}  // namespace

