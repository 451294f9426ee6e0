// The dispatch loop allocates nothing per instruction: a loop run 100 times
// and the same loop run 10,000 times make exactly as many allocations (those
// of compiling and starting the command). This test program counts every
// allocation through operator new.
#include "foundation/name_table.h"
#include "script/vm/name_lookup.h"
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

TEST_F(Allocations, TryBlocksInALoopReuseTheirRecords) {
  const std::string loop = "x = 0; for (i = 0; i < n; i++) { try { x++ } finally { x-- } }";
  Count(loop, 1);
  EXPECT_EQ(Count(loop, 100), Count(loop, 10000));
}

}  // namespace
