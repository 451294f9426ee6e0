// Events fired at objects whose handlers scripts assigned: queued calls run
// from the main frame's run-next-task message, synchronous calls answer the
// handler's result.
#include "objects/events.h"

#include "objects/builtin_registry.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "foundation/database_layer_services.h"
#include "objects/gadget_test_class.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "foundation/name_table.h"
#include "foundation/frame_window_handles.h"
#include "tests/support/objects/task_frame.h"
#include "tests/support/reports/script_runtime.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// What handlers noted, one entry per value: its tag and its value.
std::vector<std::string> notes;

// Receives the number of values and then one cell pointer for each. A handler calling Note(f, x,
// y) therefore adds three entries, in argument order.
void Note(int32_t extra, ...) {
  va_list cells;
  va_start(cells, extra);
  for (int i = 0; i < extra; ++i) {
    const CVar &cell = *va_arg(cells, CVar *);
    // snprintf cuts a longer entry to 63 characters and the terminating zero, so expected texts
    // have to stay below that.
    char text[64];
    // The tag decides which part of the cell may be read. A value of another kind is noted by its
    // tag number alone, so an unexpected argument still shows up in a failed comparison.
    if (cell.tag == TAG_INT)
      std::snprintf(text, sizeof text, "int %d", cell.w0.n);
    else if (cell.tag == TAG_FLOAT)
      std::snprintf(text, sizeof text, "number %.2Lf", CVar::GetFloat(cell));
    else if (CVar::IsStringTag(cell.tag))
      std::snprintf(text, sizeof text, "text %s", CVar::GetText(cell));
    else
      std::snprintf(text, sizeof text, "tag %d", cell.tag);
    notes.push_back(text);
  }
  va_end(cells);
}

// Fires "Valid" at the object from inside a handler: whether a call was made.
int32_t FireValidAt(ISupports *object) { return FireValid(object) != nullptr; }

// Makes the database session current from inside a handler.
void SwitchToSession(int32_t session) { DatabaseLayerServices().SwitchSession(session); }

constexpr int32_t noteTypes[] = {kTypeVoid};
constexpr int32_t switchTypes[] = {kTypeVoid, kTypeInt32};
constexpr int32_t fireTypes[] = {kTypeLogical, kTypeObject};
// The single listed type is the void result; the flag lets handlers pass as many values as they
// like.
const BuiltinDescriptor noteRecord = {"Note", NativeEntryOf(&Note), 1 | kBuiltinVarArgs, noteTypes};
const BuiltinDescriptor fireRecord = {"FireValidAt", NativeEntryOf(&FireValidAt), 2, fireTypes};
// The constant exists for its initializer, which registers the function during static
// initialization, before a test can run script. The record is defined above it because objects in
// one source file are initialized in order of definition.
[[maybe_unused]] const bool noteRegistered = RegisterBuiltinDescriptor(noteRecord);
[[maybe_unused]] const bool fireRegistered = RegisterBuiltinDescriptor(fireRecord);
const BuiltinDescriptor switchRecord = {"SwitchToSession", NativeEntryOf(&SwitchToSession), 1, switchTypes};
[[maybe_unused]] const bool switchRegistered = RegisterBuiltinDescriptor(switchRecord);


class Events : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    // The list outlives a test, so entries of the one before must go.
    notes.clear();
    frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Queued calls are run by a message to the main frame, so the frame has to be known before a
    // test fires anything.
    SetFrameWindow(frame);
    ASSERT_EQ(Run("g = new Gadget(); h = new Gadget()"), "");
  }
  void TearDown() override {
    // Calls still queued run now, while the frame and the script objects exist; afterwards the
    // frame is withdrawn before its window is destroyed.
    session.Pump();
    SetFrameWindow(nullptr);
    DestroyWindow(frame);
    ScriptRuntimeTest::TearDown();
  }
  // The variable must exist and hold an object, since neither is tested. The pointer is read
  // straight from the variable's cell, with no reference taken here.
  ISupports *ObjectIn(const char *variable) { return GetNameEntry(LookupName(variable)).variable->w0.object; }
  // Dispatches one posted message; false when none was waiting.
  bool DispatchOne() {
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so a test can also use this to prove
    // that nothing was posted.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    DispatchMessageA(&msg);
    return true;
  }

  WindowTestSession session;
  TestWindowClass frameClass{"EventsFrame", TaskFrameProcedure};
  HWND frame = nullptr;
};

// Dispatching one message at a time shows that each runs a single task; pumping everything would
// only show the order.
TEST_F(Events, ThreeQueuedCallsRunInOrderOnePerMessage) {
  Run("k = new Gadget(); g.onClick = {|| Note(1)}; h.onClick = {|| Note(2)}; k.onClick = {|| Note(3)}");
  for (const char *variable : {"g", "h", "k"}) EXPECT_EQ(FireOnClick(ObjectIn(variable)), nullptr) << "queued";
  EXPECT_TRUE(notes.empty()) << "nothing runs before the main loop";
  const std::vector<std::vector<std::string>> after = {{"int 1"}, {"int 1", "int 2"}, {"int 1", "int 2", "int 3"}};
  for (const auto &expected : after) {
    ASSERT_TRUE(DispatchOne());
    EXPECT_EQ(notes, expected);
  }
}

// Clicks are posted without a pending entry, so the second leaves the first alone. The mouse moves
// show the other reason for keeping both: the first task cleared its entry on leaving the queue,
// so the second firing finds 0 and cancels nothing.
TEST_F(Events, AnEventThatQueuesWithoutReplacingKeepsEveryCall) {
  Run("g.onClick = {|| Note(\"click\")}");
  FireOnClick(ObjectIn("g"));
  FireOnClick(ObjectIn("g"));
  session.Pump();
  EXPECT_EQ(notes, (std::vector<std::string>{"text click", "text click"}));
  Run("g.OnMouseMove = {|f, x, y| Note(f)}");
  FireOnMouseMove(ObjectIn("g"), 1, 0.0L, 0.0L);
  session.Pump();
  FireOnMouseMove(ObjectIn("g"), 2, 0.0L, 0.0L);  // the first has run: nothing to replace
  session.Pump();
  EXPECT_EQ(notes, (std::vector<std::string>{"text click", "text click", "int 1", "int 2"}));
}

// The second firing removes the first task before posting its own, so the flag 1 and its
// coordinates are never noted. Numbers are noted with two decimals, which turns 30.5 into "30.50".
TEST_F(Events, AReplacingEventKeepsOnlyTheObjectsLastCall) {
  Run("g.OnMouseMove = {|f, x, y| Note(f, x, y)}");
  FireOnMouseMove(ObjectIn("g"), 1, 10.0L, 20.0L);
  FireOnMouseMove(ObjectIn("g"), 2, 30.5L, 40.25L);
  session.Pump();
  EXPECT_EQ(notes, (std::vector<std::string>{"int 2", "number 30.50", "number 40.25"}));
}

// Pending calls are keyed by object and event. The third firing cancels only g's first call and
// posts a new one at the end of the queue, behind h's, which is why h is noted before g.
TEST_F(Events, TwoObjectsPendingCallsOfOneEventBothRun) {
  Run("g.OnMouseMove = {|f, x, y| Note(\"g\", f)}; h.OnMouseMove = {|f, x, y| Note(\"h\", f)}");
  FireOnMouseMove(ObjectIn("g"), 1, 0.0L, 0.0L);
  FireOnMouseMove(ObjectIn("h"), 2, 0.0L, 0.0L);
  FireOnMouseMove(ObjectIn("g"), 3, 0.0L, 0.0L);
  session.Pump();
  EXPECT_EQ(notes, (std::vector<std::string>{"text h", "int 2", "text g", "int 3"}));
}

// Covers an event without a handler, a member holding a logical, which is neither function nor
// code block, and a null object.
TEST_F(Events, NoHandlerNoCall) {
  EXPECT_EQ(FireValid(ObjectIn("g")), nullptr);
  Run("g.Valid = false");
  EXPECT_EQ(FireValid(ObjectIn("g")), nullptr);
  EXPECT_EQ(FireValid(nullptr), nullptr);
}

TEST_F(Events, ACallAtOnceAnswersTheHandlersResult) {
  Run("g.Valid = {|| 7}");
  TaskResult result = FireValid(ObjectIn("g"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)->tag, TAG_INT);
  EXPECT_EQ((*result)->w0.n, 7);
  EXPECT_FALSE(DispatchOne()) << "nothing was queued";
}

// While the outer call runs, g and event 23 are listed as in progress. The inner firing finds that
// pair and answers null, which `FireValidAt` turns into 0, the outer handler's result.
TEST_F(Events, TheSameObjectsEventIsNotHandledInsideItself) {
  Run("g.Valid = {|| FireValidAt(this)}");
  TaskResult result = FireValid(ObjectIn("g"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)->tag, TAG_LOGICAL);
  EXPECT_EQ((*result)->w0.n, 0) << "the inner firing was skipped";
}

// The guard compares the object as well as the event, so h's call goes ahead while g's is still in
// progress.
TEST_F(Events, AnotherObjectsSameEventRunsInsideAHandler) {
  Run("g.Valid = {|| FireValidAt(h)}; h.Valid = {|| Note(\"h ran\")}");
  TaskResult result = FireValid(ObjectIn("g"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)->w0.n, 1);
  EXPECT_EQ(notes, std::vector<std::string>{"text h ran"});
}

TEST_F(Events, AHandlerThatFailsLeavesTheGuardEmpty) {
  Run("g.Valid = {|| missing + 1}");
  EXPECT_EQ(FireValid(ObjectIn("g")), nullptr) << "the error ended the call";
  EXPECT_NE(presenter.boxText.find("missing"), std::string::npos) << "and was reported";
  SetErrorWord(0);
  Run("g.Valid = {|| 9}");
  // Had the failed call left its entry among those in progress, this firing would be taken for a
  // nested one and answer null.
  TaskResult result = FireValid(ObjectIn("g"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)->w0.n, 9);
}

TEST_F(Events, TheSessionCurrentBeforeACallAtOnceIsCurrentAfterIt) {
  // The recorded active session (0) differs from the one current at the
  // call. Sessions are plain numbers here: the real layer lands a number
  // with no session behind it in session 0.
  FakeDatabaseLayer sessions;
  sessions.SwitchSession(3);
  Run("g.Valid = {|| SwitchToSession(7)}");
  // The dispatcher remembers session 3 before it runs the handler and switches back to it when the
  // call's scope ends.
  FireValid(ObjectIn("g"));
  EXPECT_EQ(sessions.CurrentSession(), 3);
  sessions.SwitchSession(0);
}

TEST_F(Events, HandlersReadBackAsText) {
  Run("g.Valid = {|| 9}");
  std::string text;
  // Starts at a value that is neither handler kind, so the comparison below passes only if the
  // call has set it.
  int kind = -1;
  ASSERT_TRUE(GetEventHandlerName(ObjectIn("g"), 23, text, kind));
  EXPECT_EQ(text, "|| 9");
  EXPECT_EQ(kind, kHandlerIsCodeBlock);
  EXPECT_EQ(GetEventHandlerState(ObjectIn("g"), 23), 1);
  EXPECT_EQ(GetEventHandlerState(ObjectIn("g"), 29), 0);
  // h was given no handler; on this path the function returns before writing to text or kind.
  EXPECT_FALSE(GetEventHandlerName(ObjectIn("h"), 23, text, kind));
}
}  // namespace
