// The program's message queue: the ring's order and limits, the keystrokes
// it queues, the key state a dispatched message sees, clearing the
// type-ahead, the Esc the break check looks for, and function-key macros.
#include "shell/message_que.h"

#include "shell/frame_window.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "script/vm/function_keys.h"
#include "script/vm/key_codes.h"

namespace {

MSG Message(UINT message, WPARAM wParam = 0, HWND hwnd = nullptr) {
  return MSG{hwnd, message, wParam, 0, 0, POINT{0, 0}};
}

// The flags are part of the comparison, so an expected list checks the recorded key state as well
// as the order.
struct Taken {
  UINT message;
  WPARAM wParam;
  uint8_t flags;
  bool operator==(const Taken &) const = default;
};

// Everything the queue holds, oldest first, taken out.
std::vector<Taken> Drain(CMessageQue &queue) {
  std::vector<Taken> taken;
  MSG msg;
  // The count is tested first because PeekMessage on an empty ring would go on to the window layer
  // and take messages the queue never held.
  while (queue.Count() > 0 && queue.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    taken.push_back({msg.message, msg.wParam, queue.CurrentFlags()});
  return taken;
}

// Eight slots are few enough for a test to fill the ring with a handful of entries. The session is
// declared first and so outlives the queue.
class MessageQueTest : public ::testing::Test {
 protected:
  WindowTestSession session;
  CMessageQue queue{8};
};

// Entries 1 to 8 fill the ring. 9 pushes out 1, and 10 pushes out 2 before it goes in front, which
// leaves 10 and then 3 to 9. An entry put at the head thus makes room in the same way as one at
// the tail.
TEST_F(MessageQueTest, TheRingKeepsOrderPutsAtTheHeadAndDropsTheOldestWhenFull) {
  for (UINT n = 1; n <= 8; ++n) queue.Enqueue(Message(WM_USER + n), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 9), kQueueOther, false);   // full: 1 goes
  queue.Enqueue(Message(WM_USER + 10), kQueueOther, true);   // full, at the head: 2 goes
  std::vector<UINT> order;
  for (const Taken &t : Drain(queue)) order.push_back(t.message - WM_USER);
  EXPECT_EQ(order, (std::vector<UINT>{10, 3, 4, 5, 6, 7, 8, 9}));
}

// With 200 slots the ring never fills, so only the key limit can refuse anything. Keys enter until
// 101 are queued and the remaining 19 of the 120 are dropped; the WM_USER entry makes 102.
TEST(MessageQueLimit, MoreThanAHundredKeysAreRefused) {
  WindowTestSession session;
  CMessageQue queue(200);
  for (int i = 0; i < 120; ++i) queue.Enqueue(Message(WM_KEYDOWN, 'A'), kQueueKey, false);
  EXPECT_EQ(queue.KeyCount(), 101);
  queue.Enqueue(Message(WM_USER), kQueueOther, false);
  EXPECT_EQ(queue.Count(), 102) << "other messages still come in";
  queue.ClearTypeAhead();
}

// Expected flags are the code's high byte with 0x90 added: 0x3061 gives 0x30 | 0x90 = 0xB0, and
// 0x0441 gives 0x94 for the key-down. The releases show a bare 0x90 because they record no Shift,
// Ctrl or Alt. A code with the 0x2000 bit makes a single character message with no release.
TEST_F(MessageQueTest, KeystrokesBecomeTheMessagesOfATypedKey) {
  struct Case {
    uint16_t code;
    std::vector<Taken> messages;
  } cases[] = {
      {0x3061, {{WM_CHAR, 'a', 0xB0}}},
      {0x3461, {{WM_SYSCHAR, 'a', 0xB4}}},
      {0x0441, {{WM_SYSKEYDOWN, 'A', 0x94}, {WM_SYSKEYUP, 'A', 0x90}}},
      {VK_F10, {{WM_SYSKEYDOWN, VK_F10, 0x90}, {WM_SYSKEYUP, VK_F10, 0x90}}},
      {0x0341, {{WM_KEYDOWN, 'A', 0x93}, {WM_KEYUP, 'A', 0x90}}},
  };
  for (const Case &c : cases) {
    queue.QueueKeystroke(c.code);
    EXPECT_EQ(Drain(queue), c.messages) << std::hex << c.code;
  }
}

// For key-downs and characters the recorded wParam is 1 when Shift is down, else 0, and the
// recorded lParam is the key or character. Other messages, releases among them, are recorded with
// their own parameters in the usual order, so expected lists mix the two forms.
LRESULT CALLBACK ShiftReportingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_CHAR) {
    // The key state the handler sees, reported in the recorder.
    MessageRecorder::Procedure(hwnd, message, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, wParam);
    return 0;
  }
  return MessageRecorder::Procedure(hwnd, message, wParam, lParam);
}

TEST_F(MessageQueTest, AKeyIsHandledWithTheStateItWasQueuedWith) {
  MessageRecorder recorder;
  TestWindowClass windows("QueueTarget", ShiftReportingProcedure);
  HWND window = CreateWindowA(windows.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Creating the window may already have sent it messages; they are dropped so that the list
  // starts with the key.
  recorder.Clear();
  // Shift is only in the entry's flags, not in the real keyboard state. A handler that sees it
  // down can have got it from the queue alone.
  queue.Enqueue(Message(WM_KEYDOWN, 'A', window), kQueueKey | kQueueShift, false);
  MSG msg;
  ASSERT_TRUE(queue.GetMessage(&msg));
  queue.DispatchMessage(&msg);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the real state is back";
  // The character the translation made comes next, with the same state.
  ASSERT_EQ(queue.Count(), 1);
  ASSERT_TRUE(queue.GetMessage(&msg));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  queue.DispatchMessage(&msg);
  // The character is a capital 'A' because the translation also ran with the recorded Shift
  // applied, and its entry took over the same flags.
  std::vector<MessageRecorder::Entry> expected = {{window, WM_KEYDOWN, 1, 'A'}, {window, WM_CHAR, 1, 'A'}};
  EXPECT_EQ(recorder.entries(), expected);
  DestroyWindow(window);
}

// The two keys and the mouse move lie between the messages that must stay, so removing them shifts
// entries more than once. If the loop skipped the entry that moves into a freed place, one of them
// would survive.
TEST_F(MessageQueTest, ClearingTheTypeAheadKeepsOtherMessagesInOrder) {
  queue.Enqueue(Message(WM_KEYDOWN, 'A'), kQueueKey, false);
  queue.Enqueue(Message(WM_USER + 1), kQueueOther, false);
  queue.Enqueue(Message(WM_MOUSEMOVE), kQueueOther, false);
  queue.Enqueue(Message(WM_KEYUP, 'A'), kQueueKey, false);
  queue.Enqueue(Message(WM_USER + 2), kQueueOther, false);
  // Posted with no window, this key waits in the window layer and not in the ring, which tests the
  // other half of ClearTypeAhead.
  PostMessageA(nullptr, WM_KEYDOWN, 'B', 0);
  queue.ClearTypeAhead();
  EXPECT_EQ(queue.KeyCount(), 0);
  EXPECT_EQ(Drain(queue), (std::vector<Taken>{{WM_USER + 1, 0, kQueueOther}, {WM_USER + 2, 0, kQueueOther}}));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the window layer's keys went too";
}

// Both Esc keys are in the ring at the second check, and only the one pulled from the window layer
// lacks the synthetic flag. A program that queues its own Esc thus does not set off the break
// check.
TEST_F(MessageQueTest, OnlyAnEscTheUserTypedIsUnread) {
  queue.QueueKeystroke(VK_ESCAPE);
  EXPECT_FALSE(queue.HasUnreadEscape()) << "a synthetic Esc";
  PostMessageA(nullptr, WM_KEYDOWN, VK_ESCAPE, 1);
  queue.PullPendingKeys();
  EXPECT_TRUE(queue.HasUnreadEscape());
  queue.ClearTypeAhead();
  EXPECT_FALSE(queue.HasUnreadEscape());
}

TEST_F(MessageQueTest, AFunctionKeyMacroTypesItsKeysWithTheirShiftStateAndEnterForASemicolon) {
  // The macro reaches the queue through the application pointer, so this local one is installed
  // for the test. It has to be taken out again before it goes out of scope.
  CMessageQue big(200);
  SetMessageQue(&big);
  MessageRecorder recorder;
  TestWindowClass windows("MacroTarget", ShiftReportingProcedure);
  HWND window = CreateWindowA(windows.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  recorder.Clear();
  // Slot 22 is number 2 plus 20 for Shift, the same sum PlayFunctionKeyMacro makes.
  SetFunctionKeyText(22, "abc;");  // Shift+F3
  PlayFunctionKeyMacro(2, kQueueShift);
  PlayFunctionKeyMacro(4, 0);  // an empty slot types nothing
  BYTE keys[256] = {};
  // The real state is the opposite of what the macro's keys recorded, so a dispatch that failed to
  // apply the recorded state would show Shift as 1 in the list.
  keys[VK_SHIFT] = 0x80;  // Shift is down while the keys are handled
  SetKeyboardState(keys);
  MSG msg;
  while (big.PeekMessage(&msg, window, 0, 0, PM_REMOVE)) big.DispatchMessage(&msg);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "the real state is back after each key";
  // Clears the keyboard so that Shift does not stay down for later tests.
  SetKeyboardState(std::array<BYTE, 256>{}.data());
  // Each key down is handled with the state its code recorded (none: the
  // letters are lower case), its character follows, and Enter ends it.
  std::vector<MessageRecorder::Entry> downs;
  for (const MessageRecorder::Entry &e : recorder.entries())
    if (e.message == WM_KEYDOWN) downs.push_back(e);
  std::vector<MessageRecorder::Entry> expected = {
      {window, WM_KEYDOWN, 0, 'A'}, {window, WM_KEYDOWN, 0, 'B'}, {window, WM_KEYDOWN, 0, 'C'},
      {window, WM_KEYDOWN, 0, VK_RETURN}};
  EXPECT_EQ(downs, expected);
  SetFunctionKeyText(22, "");
  SetMessageQue(nullptr);
  DestroyWindow(window);
}

// The code 0x0141 becomes flags 0x01 | 0x90 = 0x91. Asking for messages of `window` still finds
// the entry, although it has no target, because a synthetic one takes the window asked for.
TEST_F(MessageQueTest, AKeyCodeWithShiftIsHandledWithShiftDownAndTheRealStateAfterwards) {
  MessageRecorder recorder;
  TestWindowClass windows("ShiftTarget", ShiftReportingProcedure);
  HWND window = CreateWindowA(windows.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  recorder.Clear();
  queue.QueueKeystroke(0x0100 | 'A');  // Shift+A
  MSG msg;
  while (queue.PeekMessage(&msg, window, 0, 0, PM_REMOVE)) queue.DispatchMessage(&msg);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  ASSERT_FALSE(recorder.entries().empty());
  EXPECT_EQ(recorder.entries().front(), (MessageRecorder::Entry{window, WM_KEYDOWN, 1, 'A'}));
  DestroyWindow(window);
}

// Each round fills six of the eight slots and empties them again, so later entries reuse slots. Of
// 100 to 106, first 105 and then 101 are taken; the others must close up without changing places.
TEST_F(MessageQueTest, TheRingWrapsAroundItsEndAndKeepsItsOrderWhenMiddleEntriesAreTaken) {
  // Head and tail move past the last slot several times over.
  UINT next = 1;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 6; ++i) queue.Enqueue(Message(WM_USER + next++), kQueueOther, false);
    MSG msg;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(queue.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  }
  // Now head sits past the ring's start: take an entry from the middle.
  for (int i = 0; i < 7; ++i) queue.Enqueue(Message(WM_USER + 100 + i), kQueueOther, false);
  MSG msg;
  // A range whose two ends are equal picks out one message from the middle of the queue.
  ASSERT_TRUE(queue.PeekMessage(&msg, nullptr, WM_USER + 105, WM_USER + 105, PM_REMOVE));
  ASSERT_TRUE(queue.PeekMessage(&msg, nullptr, WM_USER + 101, WM_USER + 101, PM_REMOVE));
  std::vector<UINT> order;
  for (const Taken &t : Drain(queue)) order.push_back(t.message - WM_USER);
  EXPECT_EQ(order, (std::vector<UINT>{100, 102, 103, 104, 106}));
}

// The ring starts with a pipe request, one other message, a key, a mouse move and four quits. The
// key goes before the older WM_USER + 1, which shows that the kind of entry counts before its age.
// The request at the very head is passed over each time.
TEST_F(MessageQueTest, AFullQueueDropsKeysFirstAndNeverAPipeRequestOrTheQuit) {
  queue.Enqueue(Message(kServePipeRequestMessage), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 1), kQueueOther, false);
  queue.Enqueue(Message(WM_KEYDOWN, 'A'), kQueueKey, false);
  queue.Enqueue(Message(WM_MOUSEMOVE), kQueueOther, false);
  for (int i = 0; i < 4; ++i) queue.Enqueue(Message(WM_QUIT), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 2), kQueueOther, false);  // the key goes
  queue.Enqueue(Message(WM_USER + 3), kQueueOther, false);  // the mouse move goes
  queue.Enqueue(Message(WM_USER + 4), kQueueOther, false);  // WM_USER + 1 goes
  queue.Enqueue(Message(WM_USER + 5), kQueueOther, false);  // WM_USER + 2 goes
  EXPECT_EQ(queue.Count(), 8);
  EXPECT_EQ(queue.KeyCount(), 0);
  // Each drops the oldest of the others, until only requests and quits
  // are left.
  for (UINT n = 6; n <= 10; ++n) queue.Enqueue(Message(WM_USER + n), kQueueOther, false);
  // This and the next two entries use up the last three WM_USER messages, so the fourth finds
  // nothing that may be dropped.
  queue.Enqueue(Message(kServePipeRequestMessage, 2), kQueueOther, false);
  // Putting this at the head moves the head to the last slot, so the growth that follows has to
  // unwrap the ring.
  queue.Enqueue(Message(WM_QUIT, 2), kQueueOther, true);
  queue.Enqueue(Message(kServePipeRequestMessage, 3), kQueueOther, false);
  queue.Enqueue(Message(kServePipeRequestMessage, 4), kQueueOther, false);  // nothing may go: it grows
  EXPECT_EQ(queue.Count(), 9);
  // The order after growing is the quit put at the head, the first request, the four early quits,
  // then requests 2 to 4.
  std::vector<Taken> expected = {{WM_QUIT, 2, kQueueOther}, {kServePipeRequestMessage, 0, kQueueOther}};
  for (int i = 0; i < 4; ++i) expected.push_back({WM_QUIT, 0, kQueueOther});
  for (WPARAM n : {2, 3, 4}) expected.push_back({kServePipeRequestMessage, n, kQueueOther});
  EXPECT_EQ(Drain(queue), expected);
}

}  // namespace

namespace {

// Adds two recorded windows to the queue fixture, so that a test can tell whether a message went
// to the window it was handed to, to its own target or to the focus.
class QueueHandOnTest : public MessageQueTest {
 protected:
  void SetUp() override {
    window = CreateWindowA(windows.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    other = CreateWindowA(windows.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Paint messages of the new visible windows would otherwise turn up among the messages the
    // tests expect.
    session.Pump();  // their first paints
    recorder.Clear();
  }
  // Some tests end with keys still queued or with Shift written into the keyboard state; both are
  // cleared here so that they do not reach the next test.
  void TearDown() override {
    queue.ClearTypeAhead();
    DestroyWindow(window);
    DestroyWindow(other);
    SetKeyboardState(std::array<BYTE, 256>{}.data());
  }

  MessageRecorder recorder;
  TestWindowClass windows{"HandOnTarget", ShiftReportingProcedure};
  HWND window = nullptr;
  HWND other = nullptr;
};

// Entries 1 and 3 are for the closing window, with one for another window between them. Entry 4
// has no window at all and must stay, since only an exact match is removed.
TEST_F(QueueHandOnTest, AGoingWindowsEntriesAreDroppedAndTheRestKeepTheirOrder) {
  queue.Enqueue(Message(WM_USER + 1, 0, window), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 2, 0, other), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 3, 0, window), kQueueOther, false);
  queue.Enqueue(Message(WM_USER + 4), kQueueOther, false);
  queue.RemoveWindowMessages(window);
  EXPECT_EQ(Drain(queue), (std::vector<Taken>{{WM_USER + 2, 0, kQueueOther}, {WM_USER + 4, 0, kQueueOther}}));
}

TEST_F(QueueHandOnTest, AQueuedKeystrokeIsPostedWithItsStateAndTheFrameGetsTheRealStateBack) {
  TestWindowClass frames("HandOnFrame", FrameWindowProcedure);
  HWND frame = CreateWindowA(frames.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // PostQueuedMessageTo posts the real key state to the frame window, so a frame with the real
  // procedure is needed for the state to come back.
  SetFrameWindow(frame);
  session.Pump();
  recorder.Clear();
  queue.QueueKeystroke(0x0141);  // Shift+A, no target
  queue.Enqueue(Message(WM_USER + 1, 0, other), kQueueOther, false);

  // The window's own loop takes each message before the next is handed on.
  queue.PostQueuedMessageTo(window);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "written in for the key's handling";
  session.Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the frame put the real state back";
  queue.PostQueuedMessageTo(window);  // the key's release
  session.Pump();
  queue.PostQueuedMessageTo(window);  // a real entry keeps its own window
  session.Pump();
  queue.PostQueuedMessageTo(window);  // nothing left: nothing happens
  EXPECT_EQ(session.Pump(), 0);
  EXPECT_EQ(queue.Count(), 0);
  // The key-down shows Shift as 1 in front of the key, as the reporting procedure writes it; the
  // release appears with its plain parameters. The last message went to `other` although `window`
  // was passed, because it had a target of its own.
  std::vector<MessageRecorder::Entry> expected = {
      {window, WM_KEYDOWN, 1, 'A'}, {window, WM_KEYUP, 'A', static_cast<LPARAM>(0x80000001u)},
      {other, WM_USER + 1, 0, 0}};
  std::vector<MessageRecorder::Entry> seen;
  for (const MessageRecorder::Entry &e : recorder.entries())
    if (e.hwnd != frame && e.message != WM_CHAR) seen.push_back(e);  // the pump's translation aside
  EXPECT_EQ(seen, expected);
  SetFrameWindow(nullptr);
  DestroyWindow(frame);
}

// Covers three cases in turn: releases at the head, a release that is only in the window layer,
// and none at all without waiting.
TEST_F(QueueHandOnTest, KeyReleasesAtTheHeadAreSentAtOnce) {
  SetFocus(other);
  session.Pump();
  recorder.Clear();
  queue.QueueKeystroke(0x0141);
  MSG msg;
  // Takes the key-down away, so that the release of 'A', which has no target, becomes the head.
  ASSERT_TRUE(queue.PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  // A release with a window of its own, to be sent there and not to the focus window. WM_USER + 1
  // behind it ends the run of releases.
  queue.Enqueue(Message(WM_KEYUP, 'B', window), kQueueKey, false);
  queue.Enqueue(Message(WM_USER + 1, 0, window), kQueueOther, false);
  queue.DispatchHeadKeyUps(true);
  std::vector<MessageRecorder::Entry> expected = {{other, WM_KEYUP, 'A', static_cast<LPARAM>(0x80000001u)},
                                                  {window, WM_KEYUP, 'B', 0}};
  EXPECT_EQ(recorder.entries(), expected) << "the first to the focus, the second to its own window";
  EXPECT_EQ(queue.Count(), 1) << "the next message is no release";

  // None at the head: a release the window layer holds is waited for.
  Drain(queue);
  recorder.Clear();
  // The release is already posted, so the first look finds it and the call returns without
  // sleeping.
  PostMessageA(window, WM_KEYUP, 'C', 0);
  queue.DispatchHeadKeyUps(true);
  EXPECT_EQ(recorder.entries(), (std::vector<MessageRecorder::Entry>{{window, WM_KEYUP, 'C', 0}}));
  queue.DispatchHeadKeyUps(false);  // nothing there, nothing waited for
}

// The ring holds a key and then a message; the window layer holds a message, a key and another
// message. The run has to pass over the queued key but stop at the one from the window layer.
TEST_F(QueueHandOnTest, PendingMessagesAreDispatchedUntilATypedKeyArrives) {
  queue.Enqueue(Message(WM_KEYDOWN, 'A', window), kQueueKey | kQueueTypeAhead, false);
  queue.Enqueue(Message(WM_USER + 1, 0, window), kQueueOther, false);
  PostMessageA(window, WM_USER + 2, 0, 0);
  PostMessageA(window, WM_KEYDOWN, 'B', 0);
  PostMessageA(window, WM_USER + 3, 0, 0);

  // One message is allowed: WM_USER + 1, although the key 'A' is older.
  queue.DispatchPendingMessages(1);
  EXPECT_EQ(recorder.entries(), (std::vector<MessageRecorder::Entry>{{window, WM_USER + 1, 0, 0}}));
  // WM_USER + 2 is dispatched, then 'B' moves into the ring and ends the run, so WM_USER + 3 stays
  // behind it in the window layer.
  queue.DispatchPendingMessages(-1);
  std::vector<MessageRecorder::Entry> expected = {{window, WM_USER + 1, 0, 0}, {window, WM_USER + 2, 0, 0}};
  EXPECT_EQ(recorder.entries(), expected) << "the typed B ended the run";
  EXPECT_EQ(queue.KeyCount(), 2) << "A and B wait as type-ahead";
  queue.ClearTypeAhead();
  // With the keys gone, nothing stops the run before WM_USER + 3.
  queue.DispatchPendingMessages(-1);
  EXPECT_EQ(recorder.entries().back(), (MessageRecorder::Entry{window, WM_USER + 3, 0, 0}));
}

TEST_F(QueueHandOnTest, TypedTextBecomesKeystrokesQueuedOrSent) {
  SetMessageQue(&queue);
  TypeKeys("aB", 2);
  std::vector<Taken> typed = Drain(queue);
  // Each character gives a down and an up, so the downs are at 0 and 2. Both letters use the
  // capital's key; only the Shift flag tells 'B' from 'b'.
  ASSERT_EQ(typed.size(), 4u);
  EXPECT_EQ(typed[0], (Taken{WM_KEYDOWN, 'A', kQueueKey | kQueueSynthetic}));
  EXPECT_EQ(typed[2], (Taken{WM_KEYDOWN, 'B', kQueueKey | kQueueSynthetic | kQueueShift}));
  SetMessageQue(nullptr);

  // Works with no application queue set, because the keystrokes are sent straight to the window.
  SendKeys("aB", 2, window);
  std::vector<MessageRecorder::Entry> characters;
  for (const MessageRecorder::Entry &e : recorder.entries())
    if (e.message == WM_CHAR) characters.push_back(e);
  std::vector<MessageRecorder::Entry> expected = {{window, WM_CHAR, 0, 'a'}, {window, WM_CHAR, 1, 'B'}};
  EXPECT_EQ(characters, expected) << "each character typed with its Shift state";
}

// A window of the form layer's kind: a run-time form window (interface 10),
// a tool window (interface 73) when asked, ready for keys or not (its
// state answered through interface 59).
class FormWindow : public CWnd, public IGetFormObj {
 public:
  explicit FormWindow(bool tool, bool ready = false) : tool_(tool), ready_(ready) {}
  // The form interface is cast to its own base before it becomes a void pointer, since
  // TypeAheadMode casts it back to exactly that type. For the other two interfaces the queue only
  // checks that the answer is not null.
  void *GetInterface(int id) override {
    if (id == IID_CDefWind || (tool_ && id == IID_ITool)) return this;
    if (id == IID_IGetFormObj) return static_cast<IGetFormObj *>(this);
    return CWnd::GetInterface(id);
  }
  ISupports *GetFormObject() override { return nullptr; }
  // Gives 1 when ready and 0 when not; the queue holds keys at 0.
  int GetFormState() override { return ready_; }

 private:
  bool tool_;
  bool ready_;
};

// The focus is in a plain child window each time, so the answer has to come from the walk up to
// its parent. A tool window lets keys through even though it reports that it is not ready.
TEST_F(MessageQueTest, TypedKeysWaitForTheProgramWhileTheFocusIsInARuntimeFormWindow) {
  struct Case {
    const char *focus;
    bool form, tool, ready;
    bool keySeen;  // by the main loop's peek
  } cases[] = {
      {"a plain window", false, false, false, true},
      {"a form window not ready for keys", true, false, false, false},
      {"a form window ready for keys", true, false, true, true},
      {"a tool window", true, true, false, true},
  };
  for (const Case &c : cases) {
    std::unique_ptr<CWnd> outer(c.form ? new FormWindow(c.tool, c.ready) : new CWnd);
    ASSERT_TRUE(outer->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr));
    CWnd field;
    ASSERT_TRUE(field.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                               outer->GetSafeHwnd(), nullptr));
    ::SetFocus(field.GetSafeHwnd());
    session.Pump();
    // Posted to the thread with no window, the key is judged by the focus alone.
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0));
    MSG msg;
    EXPECT_EQ(queue.PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE, c.keySeen) << c.focus;
    // Where the queue hid the key, it must still be in the window layer. Taking it out here also
    // keeps it from the next case.
    if (!c.keySeen) EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "still typed";
    field.DestroyWindow();
    outer->DestroyWindow();
    session.Pump();
  }
}

// The form is not ready, so the queue is in type-ahead mode throughout. The first part shows that
// a synthetic entry marked kQueueOther still passes and is aimed at the focus.
TEST_F(MessageQueTest, TheMainLoopGetsTypedKeysAtTheFocusAndTheQuitEvenWhileKeysWait) {
  // The focus in a running form's field: typed keys wait for the program.
  FormWindow form(false);
  ASSERT_TRUE(form.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  CWnd field;
  ASSERT_TRUE(field.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, form.GetSafeHwnd(),
                             nullptr));
  ::SetFocus(field.GetSafeHwnd());
  session.Pump();
  MSG msg;
  // A synthetic message has no window of its own: it goes where the user types.
  queue.Enqueue(Message(WM_USER + 1), kQueueOther | kQueueSynthetic, false);
  ASSERT_TRUE(queue.GetMessage(&msg));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(msg.hwnd, field.GetSafeHwnd());
  // Only a key is queued; the quit that comes next still ends the loop.
  queue.QueueKeystroke('A');
  // The ring holds only keys, which the mask hides, so GetMessage turns to the window layer and
  // meets the quit there. It has to return FALSE with exit code 7 while the keys stay queued.
  PostQuitMessage(7);
  EXPECT_FALSE(queue.GetMessage(&msg));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  queue.ClearTypeAhead();
  field.DestroyWindow();
  form.DestroyWindow();
  session.Pump();
}

}  // namespace
