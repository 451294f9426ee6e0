// The SUSPEND state over a recording host: the mode that marks it while the
// nested loop runs, the text it writes, the layout it asks for, and how a
// resume and a cancel leave it.
#include "script/compiler/suspend_execution.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/error_dialog.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"

namespace {

// Stands in for the host and records what SuspendExecution asks of it. Both output calls append to
// one list, so their order can be checked, and a line end is recorded as a backslash and an n. The
// test's `loop` plays the nested message loop: returning from it resumes the program, throwing
// from it ends the state another way.
class SuspendHost : public DefaultRuntimeHost {
 public:
  void OutputText(const std::string &text, int, unsigned) override { output.push_back(text); }
  void EndOutputLine() override { output.push_back("\\n"); }
  int32_t GetRunWindowState() override { return runWindowState; }
  void SetRunWindowState(int32_t state) override { runWindowState = state; }
  void RunSuspendedLoop() override {
    // Sampled before the loop body runs, while the mode scope of SuspendExecution is still open.
    loopMode = CurrentRuntimeMode().flags[0];
    if (loop) loop();
  }

  std::vector<std::string> output;
  int32_t runWindowState = 0;
  uint8_t loopMode = 0;
  std::function<void()> loop;
};

class SuspendExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The replaced host is kept for TearDown, since host_ goes away with the fixture and must not
    // stay installed.
    previous_ = SetRuntimeHost(&host_);
  }
  void TearDown() override { SetRuntimeHost(previous_); }

  ScopedResourceLibrary resources_;
  SuspendHost host_;
  IRuntimeHost *previous_ = nullptr;
};

TEST_F(SuspendExecutionTest, TheStateIsMarkedWhileTheLoopRunsAndGoesWithTheResume) {
  RuntimeModeScope program;
  // Starting from 0 means that the bits seen inside the loop were set by SuspendExecution.
  program.flags()[0] = 0;  // a program runs
  // 0x08 is one of the running layout bits, so the state is expected to change to 5.
  host_.runWindowState = 0x08;
  SuspendExecution();
  EXPECT_EQ(host_.loopMode & (kModeCommandLevel | kModeSuspended), kModeCommandLevel | kModeSuspended);
  EXPECT_EQ(CurrentRuntimeMode().flags[0], 0) << "the program's mode is back";
  EXPECT_EQ(host_.output, (std::vector<std::string>{"\\n", "Program suspended."}));
  EXPECT_EQ(host_.runWindowState, 5) << "the running layout gives way";
}

TEST_F(SuspendExecutionTest, AStateEndedByACodeOtherThanCancelResumes) {
  host_.loop = [] { throw CEndSuspendException(1); };
  // 0x01 is in neither layout bit (0x02, 0x08), so no new state is asked for.
  host_.runWindowState = 0x01;
  SuspendExecution();
  EXPECT_EQ(host_.runWindowState, 0x01) << "no running layout to leave";
}

TEST_F(SuspendExecutionTest, ACancelLeavesTheStateThenCancelsTheProgram) {
  RuntimeModeScope program;
  program.flags()[0] = 0;
  // A value the catch block must overwrite, so the final check for 0 cannot pass by default.
  uint8_t modeAtCancel = 0xFF;
  host_.loop = [] { CancelRunningProgram(); };
  try {
    SuspendExecution();
    ADD_FAILURE() << "the program went on";
  } catch (const CEndPromptException &end) {
    // Read while `program` is still open: 0 shows that the inner scope, with its suspended bits,
    // ended before the cancel was raised.
    modeAtCancel = CurrentRuntimeMode().flags[0];
    EXPECT_EQ(end.m_code, 0);
  }
  EXPECT_EQ(modeAtCancel, 0) << "the program is cancelled outside the state";
}

// The cancel unwinds one state at a time. The inner SuspendExecution leaves its state and cancels
// again, now inside the outer state; the outer one does the same, and only then, outside both,
// does CEndPromptException come out.
TEST_F(SuspendExecutionTest, ACancelInANestedStateCancelsTheProgramThroughEveryState) {
  RuntimeModeScope program;
  program.flags()[0] = 0;
  int innerEntered = 0;
  host_.loop = [&] {
    ++innerEntered;
    host_.loop = [] { CancelRunningProgram(); };
    SuspendExecution();
    ADD_FAILURE() << "the outer state went on after the cancel";
  };
  EXPECT_THROW(SuspendExecution(), CEndPromptException);
  EXPECT_EQ(innerEntered, 1);
  EXPECT_EQ(CurrentRuntimeMode().flags[0], 0);
}

}  // namespace
