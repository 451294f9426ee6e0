// The dispatch loop allocates nothing per instruction: a loop run 100 times
// and the same loop run 10,000 times make exactly as many allocations (those
// of compiling and starting the command). This test program counts every
// allocation through operator new. A name table that cannot grow ends a
// silent compile with its error pending.
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/command_strings.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "script/vm/name_lookup.h"
#include "script/vm/schedule_koral.h"
#include "tests/support/platform/allocation_counter.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Allocations : public ScriptRuntimeTest {
 protected:
  // The allocations of running the command with the variable n set to
  // `iterations`.
  uint64_t Count(const std::string &command, int iterations) {
    CVar::SetInt(*EnsureVariable(InternNameCopy("n")), iterations);
    const uint64_t before = allocationCount.load();
    Run(command);
    return allocationCount.load() - before;
  }
  // The program run with n = 100 and n = 10,000 (after a first run that
  // makes what stays). Running a program allocates now and then on its own
  // (once in some runs): 9,900 more iterations may not add one allocation
  // per hundred.
  void ExpectNoAllocationPerIteration(const char *program) {
    const auto count = [&](int iterations) {
      CVar::SetInt(*EnsureVariable(InternNameCopy("n")), iterations);
      const uint64_t before = allocationCount.load();
      RunProgram(program);
      return allocationCount.load() - before;
    };
    count(100);
    const uint64_t few = count(100), many = count(10000);
    EXPECT_LT(many, few + 99) << program;
  }
};

TEST_F(Allocations, ALoopOfArithmeticComparisonsAndJumpsAllocatesNothingPerIteration) {
  const std::string loop =
      "x = 0; for (i = 0; i < n; i++) { x = x + i % 7 * 3 - (i & 3); if (x > 100) { x -= 50 } else x += 1.5 }";
  Count(loop, 1);  // the first run makes what stays
  EXPECT_EQ(Count(loop, 100), Count(loop, 10000));
}

TEST_F(Allocations, CallsOfACodeBlockAllocateNothingPerCall) {
  Run("c = {|a| a + 1}");
  const std::string calls = "x = 0; for (i = 0; i < n; i++) x = c(x)";
  Count(calls, 1);
  EXPECT_EQ(Count(calls, 100), Count(calls, 10000));
}

// A report asks for its texts' values this way, once a row and column.
TEST_F(Allocations, BlocksNativeCodeEvaluatesAtOnceAllocateNothingPerCall) {
  Run("o = new Object(); o.name = \"x\"; c = {|| o.name}; s = {; o.name = o.name}");
  for (const char *block : {"c", "s"}) {
    const uint32_t handle = GetNameEntry(LookupName(block)).variable->w0.codeRef;
    auto count = [&](int calls) {
      ScopedCell value;
      const uint64_t before = allocationCount.load();
      for (int i = 0; i < calls; ++i) EXPECT_TRUE(GetTaskQueue()->RunNowInto(nullptr, handle, {}, *value));
      return allocationCount.load() - before;
    };
    count(1);
    EXPECT_EQ(count(100), count(10000)) << block;
  }
}

TEST_F(Allocations, CallsOfNativeMethodsAndBuiltInsAllocateNothingPerCall) {
  Run("a = new Array(3); a[0] = 1; o = new Object(); o.m = 2");
  const char *const loops[] = {
      "x = 0; for (i = 0; i < n; i++) x = x + a.element(0)",
      "x = 0; for (i = 0; i < n; i++) x = a.scan(o.m)",
      "x = 0; for (i = 0; i < n; i++) x = x + parseInt(\"7\")",
  };
  for (const char *loop : loops) {
    Count(loop, 1);
    EXPECT_EQ(Count(loop, 100), Count(loop, 10000)) << loop;
  }
}

// A named call's `arguments` holder that no one reads is a record kept for
// its name; one of a recursion or of a method too.
TEST_F(Allocations, CallsOfScriptFunctionsAndMethodsAllocateNothingPerCall) {
  const char *const programs[] = {
      "function f(a) { return a + 1 }\nx = 0\nfor (i = 0; i < n; i++) x = f(x)\n",
      "function r(k) { if (k > 0) return r(k - 1); return 0 }\nfor (i = 0; i < n; i++) r(3)\n",
      "class C {\n  function bar(v) { return v + 1 }\n}\no = new C()\nx = 0\nfor (i = 0; i < n; i++) x = o.bar(x)\n",
      // g's holder holds f's: letting it go lets f's go too, and both are
      // kept for later calls, none lost.
      "function g(x) { x = 0 }\nfunction f(a) { g(f); return 0 }\nfor (i = 0; i < n; i++) f(1)\n",
  };
  for (const char *program : programs) ExpectNoAllocationPerIteration(program);
}

// A text joined and stored into a variable that alone holds its text is
// written into that text's storage, and a text's length is read where it
// lies: a label made afresh on each pass allocates nothing.
TEST_F(Allocations, TextsJoinedIntoTheirVariablesAllocateNothingPerIteration) {
  const char *const programs[] = {
      "total = 0\nfor (i = 0; i < n; i++) {\n  t = \"n\" + i % 10\n  total = total + t.length\n}\n",
      "for (i = 0; i < n; i++) t = i % 10 + \"n\"\n",
      "for (i = 0; i < n; i++) {\n  u = \"ab\" + i % 10\n  t = u + \"c\"\n}\n",
  };
  for (const char *program : programs) ExpectNoAllocationPerIteration(program);
}

TEST_F(Allocations, TryBlocksInALoopReuseTheirRecords) {
  const std::string loop = "x = 0; for (i = 0; i < n; i++) { try { x++ } finally { x-- } }";
  Count(loop, 1);
  EXPECT_EQ(Count(loop, 100), Count(loop, 10000));
}

TEST_F(Allocations, ANameTableThatCannotGrowEndsASilentCompileWith217Pending) {
  // Fill the table: it grows when its last free entry is gone, and the
  // growth leaves the new entries free.
  NameTable &table = GetNameTable();
  const int32_t capacity = table.Capacity();
  int filled = 0;
  while (table.Capacity() == capacity) InternCString("fill" + std::to_string(filled++));
  for (int32_t free = table.Capacity() - capacity - 1; free > 0; --free) InternCString("fill" + std::to_string(filled++));
  refuseNothrowArrays = true;
  // Outside a compile the refused growth raises 217.
  EXPECT_EQ(RaisedError([] { InternNameCopy("notEntered"); }), 217);
  CVar result;
  CVar::Init(result);
  EXPECT_FALSE(EvaluateText("aNameNotYetKnown = 1", result));
  EXPECT_EQ(GetErrorWord(), 217) << "not turned into a compile failure";
  refuseNothrowArrays = false;
  EXPECT_TRUE(EvaluateText("aNameNotYetKnown = 1", result)) << GetErrorWord();
  EXPECT_EQ(Run("? aNameNotYetKnown"), "         1\n");
  CVar::Release(result);
}

}  // namespace
