// The save stack when memory for a further block cannot be had. The test
// program is linked with the global-block allocator wrapped, so a test can
// make it fail after a given number of blocks.
#include "foundation/memory_services.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/save_stack.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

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
