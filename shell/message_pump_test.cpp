// The nested loop of a suspended program over the program's queue: how the
// ends of a prompt, of the SUSPEND state and of the application, errors and
// the quit message leave it or keep it running.
#include "shell/message_pump.h"

#include <gtest/gtest.h>

#include "foundation/interpreter_exceptions.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "shell/message_que.h"

namespace {

constexpr UINT kCount = WM_USER + 1;         // counted
constexpr UINT kEndPrompt = WM_USER + 2;     // CEndPromptException(wParam)
constexpr UINT kEndSuspend = WM_USER + 3;    // CEndSuspendException(wParam)
constexpr UINT kScriptError = WM_USER + 4;   // an uncaught script exception
constexpr UINT kEndApplication = WM_USER + 5;

// Lives at file scope because the window procedure is a plain callback with no way to reach the
// fixture; SetUp sets it back to zero for each test.
int handled = 0;

// The throws leave through the dispatch call into the loop under test, so each posted message
// stands for one way a suspended program's work can end.
LRESULT CALLBACK SuspendedWorkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCount: ++handled; return 0;
    case kEndPrompt: throw CEndPromptException(static_cast<int32_t>(wParam));
    case kEndSuspend: throw CEndSuspendException(static_cast<int32_t>(wParam));
    case kScriptError: throw CUnCaughtException("Variable undefined: X");
    case kEndApplication: throw CEndApplicationException(0);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

class SuspendedLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handled = 0;
    window_ = CreateWindowExA(0, windowClass_.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }
  void Post(UINT message, WPARAM wParam = 0) { PostMessageA(window_, message, wParam, 0); }

  // Members are built in this order and destroyed in reverse: the session outlives the window
  // class and the queue. TearDown destroys the window while all three still exist.
  WindowTestSession session_;
  TestWindowClass windowClass_{"SuspendedWork", &SuspendedWorkProc};
  CMessageQue queue_{16};
  HWND window_ = nullptr;
};

// The script error and the prompt end with code 0 both lie before the second kCount, so a count of
// 2 proves that neither ended the loop. No resume is posted: running out of work ends it.
TEST_F(SuspendedLoopTest, ADesignerResumesOnceItsWorkIsDoneAndErrorsDoNotEndTheState) {
  Post(kCount);
  Post(kScriptError);
  Post(kEndPrompt, 0);  // back at the suspended program's prompt
  Post(kCount);
  RunSuspendedLoop(queue_, true);
  EXPECT_EQ(handled, 2);
}

// Code 1 ends the loop with the second kCount still posted; Pump then delivers it, taking the
// count from 1 to 2.
TEST_F(SuspendedLoopTest, AnAgentWaitsUntilThePromptResumes) {
  Post(kCount);
  Post(kEndPrompt, 1);
  Post(kCount);
  RunSuspendedLoop(queue_, false);
  EXPECT_EQ(handled, 1) << "the message after the resume is the main loop's";
  session_.Pump();
  EXPECT_EQ(handled, 2);
}

// The kCount left behind by the first throw is handled at the start of the second call, before
// kEndApplication, hence 0 and then 1.
TEST_F(SuspendedLoopTest, TheEndOfTheStateAndOfTheApplicationPassOn) {
  Post(kEndSuspend, 3);
  Post(kCount);
  EXPECT_THROW(RunSuspendedLoop(queue_, false), CEndSuspendException);
  EXPECT_EQ(handled, 0) << "the state ended before the next message";
  Post(kEndApplication);
  EXPECT_THROW(RunSuspendedLoop(queue_, false), CEndApplicationException);
  EXPECT_EQ(handled, 1);
}

TEST_F(SuspendedLoopTest, TheQuitMessageEndsTheLoopAndStaysForTheMainLoop) {
  Post(kCount);
  PostQuitMessage(7);
  RunSuspendedLoop(queue_, false);
  EXPECT_EQ(handled, 1);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
