// The save stack when memory for a further block cannot be had. The test
// program is linked with the global-block allocator wrapped, so a test can
// make it fail after a given number of blocks.
#include "foundation/memory_services.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/save_stack.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/objects/value_runtime.h"
#include "script/compiler/block_record.h"
#include "script/vm/calls.h"
#include "script/vm/registers.h"

#include <gtest/gtest.h>

namespace {
// -1: every request succeeds; n: n more requests succeed, then they fail.
int blocksAllowed = -1;
}  // namespace

extern "C" void *__real__Z17GlobalAllocLockedm(size_t n);
extern "C" void *__wrap__Z17GlobalAllocLockedm(size_t n) {
  if (blocksAllowed == 0) return nullptr;
  if (blocksAllowed > 0) --blocksAllowed;
  return __real__Z17GlobalAllocLockedm(n);
}

namespace {
class SaveStackLimitTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    PushRuntimeMode(mode);
    mode.flags[0] |= kModeSaveAtCommandLevel;
  }
  void TearDown() override {
    blocksAllowed = -1;
    RestoreRuntimeMode(mode);
    ValueRuntimeTest::TearDown();
  }
  RuntimeModeRecord mode;
};

int ErrorOf(void (*action)()) { return RaisedError(action); }
}  // namespace

TEST_F(SaveStackLimitTest, NoFurtherBlockIsError111AndTheStackStaysWhole) {
  int16_t x = InternNameCopy("x");
  for (int i = 0; i < 100; ++i) PushFrameMark();
  ASSERT_EQ(SaveStackCount(), 100);
  blocksAllowed = 0;
  EXPECT_EQ(ErrorOf(PushFrameMark), 111);
  EXPECT_EQ(ErrorOf([] { SaveName(InternNameCopy("x"), -1); }), 111);
  EXPECT_EQ(SaveStackCount(), 100);
  EXPECT_EQ(SaveStackCapacity(), 100);
  blocksAllowed = -1;
  EXPECT_EQ(SaveName(x, -1), 1);
  EXPECT_EQ(SaveStackCapacity(), 200);
  for (int i = 0; i < 100; ++i) RestoreToFrameMark();
  EXPECT_EQ(SaveStackCount(), 0);
  EXPECT_EQ(SaveStackCapacity(), 100);
}

TEST_F(SaveStackLimitTest, NoFirstBlockIsError107) {
  FreeSaveStack();
  blocksAllowed = 0;
  EXPECT_EQ(ErrorOf(InitSaveStack), 107);
  blocksAllowed = -1;
  InitSaveStack();
  EXPECT_EQ(SaveStackCapacity(), 100);
}

namespace {
// A call whose scope cannot be opened (no block for the save stack's next
// entry) is undone by the error that ends it: the caller's block keeps the
// pin it had, however the call was made.
class SaveStackLimitInCallTest : public ScriptRuntimeTest {
 protected:
  void TearDown() override {
    blocksAllowed = -1;
    ScriptRuntimeTest::TearDown();
  }
};

// `fill()` leaves the save stack full and its next block refused;
// `pins()` prints the use count of the running block.
struct CFillSaveStack : INativeFunction {
  int16_t name = InternNameCopy("fill");
  CFillSaveStack() { DefineNativeFunction(name, this); }
  ~CFillSaveStack() override { UndefineNativeFunction(name, this); }
  void Call(int, CVar &result, ISupports *) override {
    while (SaveStackCount() < SaveStackCapacity()) PushFrameMark();
    blocksAllowed = 0;
    CVar::SetLogical(result, 0);
  }
};
struct CPins : INativeFunction {
  int16_t name = InternNameCopy("pins");
  CPins() { DefineNativeFunction(name, this); }
  ~CPins() override { UndefineNativeFunction(name, this); }
  void Call(int, CVar &result, ISupports *) override {
    blocksAllowed = -1;
    CVar::SetInt(result, Registers().currentBlock->useCount);
  }
};
}  // namespace

TEST_F(SaveStackLimitInCallTest, ACallWhoseScopeCannotOpenLeavesTheCallersPinAsItWas) {
  CFillSaveStack fill;
  CPins pins;
  // Each program prints the pins, makes its call once so that its plan is
  // made, makes it again with the save stack full, and prints the pins.
  // `apart`: enough statements come first that the functions lie in a later
  // block than the caller's.
  const auto program = [](const std::string &call, const std::string &functions, bool apart) {
    std::string source = "? pins()\n" + call + "\ntry { fill(); " + call + " } catch (Exception e) { ? e.code }\n? pins()\n";
    for (int i = 0; apart && i < 400; ++i) source += "x = " + std::to_string(i) + "\n";
    return source + functions;
  };
  const std::string f = "function f(x) { return x }\n", g = "function g() { return 0 }\n",
                    t = "class T { function m(x) { return x } }\n";
  const std::string calls[] = {
      program("f(1)", f, false),  // the loop's own call
      program("g()", g, false),   // the general call, in the caller's block
      program("o = new T()\no.m(1)", t, false),
      program("f(1)", f, true),  // the general call, into another block
      program("g()", g, true),
      program("o = new T()\no.m(1)", t, true),
  };
  for (const std::string &source : calls) {
    // No spare block left by an earlier case: the full stack must ask for one.
    FreeSaveStack();
    InitSaveStack();
    const std::string output = RunProgram(source);
    // The first and last lines: the pins before and after.
    const std::string first = output.substr(0, output.find('\n'));
    std::string rest = output.substr(0, output.size() - 1);
    const std::string last = rest.substr(rest.rfind('\n') + 1);
    EXPECT_NE(output.find("111"), std::string::npos) << output;
    EXPECT_EQ(first, last) << source << output;
  }
}

// An error while a catch clause makes its variable (here no block for the
// variable's save) is one of the clause: it goes on to the try around it
// instead of entering the same clause again.
TEST_F(SaveStackLimitInCallTest, AnErrorMakingACatchsVariableGoesToTheTryAroundIt) {
  CFillSaveStack fill;
  CPins pins;
  const std::string program =
      "function inner() {\n"
      "  try { fill(); q = 1 } catch (Exception e) { ? \"inner\" }\n"
      "  return 0\n"
      "}\n"
      "try { inner() } catch (Exception outer) { ? outer.code }\n"
      "? pins() > 0\n";
  FreeSaveStack();
  InitSaveStack();
  EXPECT_EQ(RunProgram(program), "       111\ntrue\n");
}
