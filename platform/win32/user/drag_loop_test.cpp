/*
 * Runs the drag loop over two popup windows and compares the calls a drop target receives with an
 * expected trace. RunDragLoop blocks, so a test that drags first queues its steps with OnModal;
 * under a manual clock the loop runs the next step when its message queue is empty, which keeps
 * the injected input in order. The fixture leaves the left button held over A, where each drag
 * begins. The tests release the button and keys they press, because that state outlives one drag.
 */
#include "platform/win32/user/drag_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Text dragged: offers CF_TEXT and renders it on demand.
class TextDragData : public DragData {
 public:
  std::vector<UINT> Formats() const override { return {CF_TEXT}; }
  HGLOBAL Render(UINT format) const override {
    if (format != CF_TEXT) return nullptr;
    // Four bytes hold the three letters and the NUL, which the target needs because it reads the
    // block as a C string. The caller owns the block, and TracingTarget::Drop frees it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(block), "abc", 4);
    GlobalUnlock(block);
    return block;
  }
};

// A target that writes each call and its effect: copy with Ctrl, else move,
// as editors answer.
class TracingTarget : public DropTargetSink {
 public:
  std::vector<std::string> trace;
  DROPEFFECT DragEnter(HWND, const DragData &data, DWORD keys, POINT at, DROPEFFECT allowed) override {
    // An offer of other than one format is written as "DragEnter?", so the trace comparison fails
    // without a check of its own.
    return Note("DragEnter", keys, at, allowed, data.Formats().size() == 1 ? "" : "?");
  }
  DROPEFFECT DragOver(HWND, DWORD keys, POINT at, DROPEFFECT allowed) override {
    return Note("DragOver", keys, at, allowed, "");
  }
  void DragLeave(HWND) override { trace.push_back("DragLeave"); }
  // Repeats the effect passed in instead of working it out from the keys, so the trace shows which
  // answer the loop kept from the last DragEnter or DragOver.
  DROPEFFECT Drop(HWND, const DragData &data, DWORD, POINT at, DROPEFFECT effect, DROPEFFECT) override {
    HGLOBAL text = data.Render(CF_TEXT);
    trace.push_back("Drop " + Effect(effect) + " " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                    static_cast<const char *>(GlobalLock(text)));
    GlobalUnlock(text);
    GlobalFree(text);
    return effect;
  }

 private:
  static std::string Effect(DROPEFFECT e) { return e == DROPEFFECT_COPY ? "copy" : e == DROPEFFECT_MOVE ? "move" : "none"; }
  DROPEFFECT Note(const char *call, DWORD keys, POINT at, DROPEFFECT allowed, const char *odd) {
    // Move (2) under a source that allows only copy (1) gives 2 & 1 = 0, which is written as none.
    const DROPEFFECT effect = (keys & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE) & allowed;
    trace.push_back(std::string(call) + odd + " " + Effect(effect) + " " + std::to_string(at.x) + "," +
                    std::to_string(at.y));
    return effect;
  }
};

// The usual source: Esc cancels, releasing the left button drops.
class LeftButtonSource : public DragSourceSink {
 public:
  int feedbacks = 0;
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Esc is tested before the button, so it cancels even while the left button is held.
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? DRAG_LOOP_CONTINUE : DRAGDROP_S_DROP;
  }
  SCODE GiveFeedback(DROPEFFECT) override {
    ++feedbacks;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// The windows are 100 pixels wide with a gap from x = 100 to 199 between them, so a point can lie
// over A, over B or over neither.
class DragLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = CreateWindowExA(0, "DragWindow", "A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    b_ = CreateWindowExA(0, "DragWindow", "B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
    // Only B is registered, so a drag over A has no target and the trace stays empty until the
    // pointer reaches B.
    ASSERT_TRUE(RegisterDropTarget(b_, &target_));
    // The drag starts with the left button held over A.
    InjectMouseMove(POINT{10, 10});
    InjectMouseButton(VK_LBUTTON, true, POINT{10, 10});
    session_.Pump();
  }
  void TearDown() override {
    // The table of targets is static and outlives the fixture, so the entry is removed while
    // target_ still exists.
    RevokeDropTarget(b_);
    DestroyWindow(a_);
    DestroyWindow(b_);
    session_.Pump();
  }

  // Declared first and therefore destroyed last, after the window class that is used within the
  // session.
  WindowTestSession session_;
  TestWindowClass class_{"DragWindow", DefWindowProcA};
  HWND a_ = nullptr, b_ = nullptr;
  TracingTarget target_;
  LeftButtonSource source_;
  TextDragData data_;
};

TEST_F(DragLoop, ADropOnTheTargetTracesEnterOverAndDropWithTheKeysEffect) {
  struct Case {
    bool control;
    std::vector<std::string> trace;
    DROPEFFECT allowed, effect;
  };
  // The release adds no DragOver: once the source answers drop, the loop skips Track and hands
  // Drop the effect it kept.
  const Case cases[] = {
      {false, {"DragEnter move 210,10", "DragOver move 220,20", "Drop move 220,20 abc"}, DROPEFFECT_COPY | DROPEFFECT_MOVE,
       DROPEFFECT_MOVE},
      // Pressing Ctrl alone asks the target again where the pointer is.
      {true, {"DragEnter move 210,10", "DragOver copy 210,10", "DragOver copy 220,20", "Drop copy 220,20 abc"}, DROPEFFECT_COPY | DROPEFFECT_MOVE,
       DROPEFFECT_COPY},
      // A move the source does not allow is no effect, and nothing drops.
      {false, {"DragEnter none 210,10", "DragOver none 220,20", "DragLeave"}, DROPEFFECT_COPY, DROPEFFECT_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.control ? "Ctrl" : "no Ctrl");
    target_.trace.clear();
    // The previous round ended with the button released over B. Without this press over A, the
    // next drag would enter B at 220,20 before its first step.
    InjectMouseButton(VK_LBUTTON, true, POINT{10, 10});
    session_.Pump();
    session_.OnModal([](HWND) { InjectMouseMove(POINT{210, 10}); });
    session_.OnModal([&](HWND) {
      if (c.control) InjectKey(VK_CONTROL, true);
      InjectMouseMove(POINT{220, 20});
    });
    session_.OnModal([](HWND) { InjectMouseButton(VK_LBUTTON, false, POINT{220, 20}); });
    // None of the cases gives 99, so a match shows that the loop wrote the result.
    DROPEFFECT effect = 99;
    EXPECT_EQ(RunDragLoop(data_, source_, c.allowed, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(target_.trace, c.trace);
    // Ctrl left down would turn the third case into a copy, which its source allows, and the drop
    // would go through.
    if (c.control) InjectKey(VK_CONTROL, false);
    session_.Pump();
  }
  EXPECT_GT(source_.feedbacks, 0);
}

TEST_F(DragLoop, EscCancelsAndTheTargetSeesTheDragLeave) {
  session_.OnModal([](HWND) { InjectMouseMove(POINT{210, 10}); });
  // The button is still held, so the key alone ends the drag. The DragLeave comes from the loop's
  // clean-up after its last message.
  session_.OnModal([](HWND) { InjectKey(VK_ESCAPE, true); });
  DROPEFFECT effect = 99;
  EXPECT_EQ(RunDragLoop(data_, source_, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target_.trace, (std::vector<std::string>{"DragEnter move 210,10", "DragLeave"}));
  InjectKey(VK_ESCAPE, false);
  InjectMouseButton(VK_LBUTTON, false, POINT{210, 10});
  session_.Pump();
}

TEST_F(DragLoop, LeavingTheTargetBeforeTheDropDropsNothing) {
  session_.OnModal([](HWND) { InjectMouseMove(POINT{210, 10}); });
  // Track finds no target here and calls Leave, which clears target_, so the later release adds no
  // second DragLeave.
  session_.OnModal([](HWND) { InjectMouseMove(POINT{150, 10}); });  // between the windows
  session_.OnModal([](HWND) { InjectMouseButton(VK_LBUTTON, false, POINT{150, 10}); });
  DROPEFFECT effect = 99;
  // The answer says only that the source ended the drag with a drop; the effect tells whether a
  // target took it.
  EXPECT_EQ(RunDragLoop(data_, source_, DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target_.trace, (std::vector<std::string>{"DragEnter move 210,10", "DragLeave"}));
}

TEST_F(DragLoop, RegistrationIsOnePerLiveWindowAndADestroyedWindowLosesIt) {
  TracingTarget other;
  EXPECT_FALSE(RegisterDropTarget(b_, &other));
  HWND c = CreateWindowExA(0, "DragWindow", "C", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RegisterDropTarget(c, &other));
  // There is no call to RevokeDropTarget: FindDropTarget itself checks that the handle is still a
  // window before it answers with a sink.
  DestroyWindow(c);
  EXPECT_EQ(FindDropTarget(c), nullptr);
  EXPECT_FALSE(RegisterDropTarget(c, &other));
  InjectMouseButton(VK_LBUTTON, false, POINT{10, 10});
  session_.Pump();
}

TEST_F(DragLoop, WithNobodyToDragTheLoopCancelsAtOnce) {
  // RunDragLoop returns before it builds a DragLoopRun, so no steps are queued and the target
  // hears nothing. It clears the effect before testing the mode, hence none and not 99.
  SetNonInteractiveMode(true);
  DROPEFFECT effect = 99;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunDragLoop(data_, source_, DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("drag"), std::string::npos);
  SetNonInteractiveMode(false);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_TRUE(target_.trace.empty());
  InjectMouseButton(VK_LBUTTON, false, POINT{10, 10});
  session_.Pump();
}

}  // namespace
