// Control windows over a small form double: the Tab walk with its wraps
// and Enter as Tab, the handle map when a parent takes the windows with it,
// the window order, the borders' client areas and pictures, and remaking a
// window in place.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/check_box.h"
#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/control_window_test_form.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/push_button.h"
#include "forms/radio_button.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "foundation/window_lock_manager.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/application_queue.h"
#include "script/vm/conversions.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The buttons keep their captions in script values: the value run time
// lives around the form.
class ControlWindowTest : public ValueRuntimeTest {
 protected:
  // The Enter setting outlives a single test, so it is put back for the next one. The controls go
  // before the value run time ends, because their captions are script values.
  void TearDown() override {
    SetControlEnterKeyOrdinary(false);
    form.DropControls();
    ValueRuntimeTest::TearDown();
  }

  // Three buttons in a row.
  void AddRow(std::vector<int32_t> kinds) {
    // Each control is 40 wide with a gap of 10, so the left edges are 10, 60, 110 and so on.
    int x = 10;
    for (int32_t kind : kinds) {
      form.Add(kind, RECT{x, 10, x + 40, 30});
      x += 50;
    }
  }
  // The owner is made active first, then the messages the focus change causes are handled, so the
  // form's current control and status line are settled when this returns.
  void FocusOn(int32_t index) {
    SetActiveWindow(form.owner);
    SetFocus(form.At(index).Window());
    session.Pump();
  }

  // Declared before the form so that it is built first and destroyed last: the form's windows need
  // the session while they go.
  WindowTestSession session;
  CWindowTestForm form;
};

// One form serves the whole table. Each case therefore sets the Enter mode and the starting focus
// itself and clears the record of Enter keys, so no case depends on the one before.
TEST_F(ControlWindowTest, TabAndEnterWalkTheFocusableControlsAndWrap) {
  struct Case {
    const char *what;
    int32_t start;
    BYTE key;
    bool shift;
    bool enterOrdinary;
    int32_t focused;
    // The controls whose Enter reached the form, in order; empty when the key was used up by the
    // walk.
    std::vector<int32_t> entered;
  };
  const std::vector<Case> cases = {
      {"Tab moves on, skipping the disabled control", 0, VK_TAB, false, false, 2, {}},
      {"Tab on the last control wraps to the first", 3, VK_TAB, false, false, 0, {}},
      {"Shift+Tab on the first wraps to the last", 0, VK_TAB, true, false, 3, {}},
      {"Shift+Tab skips the disabled control backwards", 2, VK_TAB, true, false, 0, {}},
      {"Enter in an entry field moves on", 2, VK_RETURN, false, false, 3, {}},
      {"with the Enter setting on, Enter stays", 2, VK_RETURN, false, true, 2, {2}},
      {"Enter in a push button reaches the form", 0, VK_RETURN, false, false, 0, {0}},
  };
  AddRow({kControlButton, kControlButton, kControlEntry, kControlButton});
  // The second argument 1 makes the call a set. Disabling control 1 leaves 0, 2 and 3 as the stops
  // of the walk, so Tab from 0 lands on 2 and Shift+Tab from 2 lands on 0.
  form.At(1).Aggregate().Enabled(0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    form.entered.clear();
    SetControlEnterKeyOrdinary(c.enterOrdinary);
    FocusOn(c.start);
    // Stops the test if the start did not get the focus, since the target of the key would then
    // prove nothing.
    ASSERT_EQ(form.Focused(), c.start);
    if (c.shift)
      session.Key(c.key, {VK_SHIFT});
    else
      session.Key(c.key);
    EXPECT_EQ(form.Focused(), c.focused);
    EXPECT_EQ(form.entered, c.entered);
  }
}

// Focus changes have to reach the form through its window host: the form learns its current
// control and gets a status text, the control's own or else its default.
TEST_F(ControlWindowTest, TheFocusNamesTheCurrentControlAndItsStatusText) {
  AddRow({kControlButton, kControlButton});
  form.At(1).StatusText() = "second";
  FocusOn(0);
  EXPECT_EQ(form.statusLine, "form status") << "a control without a text shows the form's";
  FocusOn(1);
  EXPECT_EQ(form.current, form.At(1).Window());
  EXPECT_EQ(form.statusLine, "second");
  // Escape pressed in a control has to arrive at the form, and exactly once.
  session.Key(VK_ESCAPE);
  EXPECT_EQ(form.escapes, 1);
}

TEST_F(ControlWindowTest, ADisabledOrHiddenControlTakesNoFocusFromTheWalk) {
  AddRow({kControlButton, kControlButton, kControlButton});
  // Hidden and disabled are separate reasons to skip a control. With 1 hidden and 2 disabled,
  // control 0 is the only stop left.
  form.At(1).Aggregate().Visible(0, 1);
  EXPECT_FALSE(IsWindowVisible(form.At(1).Window()));
  form.At(2).Aggregate().Enabled(0, 1);
  EXPECT_FALSE(IsWindowEnabled(form.At(2).Window()));
  FocusOn(0);
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 0) << "the walk comes back to its start";
  // Only control 2 comes back; control 1 stays hidden, so the next Tab passes over it.
  form.At(2).Aggregate().Enabled(1, 1);
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 2);
  // A control moved to another page is hidden and skipped.
  form.At(2).Aggregate().PageNo(2, 1);
  EXPECT_FALSE(IsWindowVisible(form.At(2).Window()));
  FocusOn(0);
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 0);
  // Back on the form's current page, the control shows its window again without being told to.
  form.At(2).Aggregate().PageNo(1, 1);
  EXPECT_TRUE(IsWindowVisible(form.At(2).Window()));
}

// The windows end here through their parent, not through the control's own destruction, so the
// control must clear both its handle and its map entry when its window tells it.
TEST_F(ControlWindowTest, WindowsGoneWithTheirParentLeaveNoHandleBehind) {
  AddRow({kControlButton, kControlButton});
  // Kept aside because the control forgets the handle, and the map has to be asked for it
  // afterwards.
  const HWND first = form.At(0).Window();
  ASSERT_EQ(COrvikPanelObject::FromWindow(first), &form.At(0));
  DestroyWindow(form.owner);
  EXPECT_EQ(form.At(0).Window(), nullptr);
  EXPECT_EQ(COrvikPanelObject::FromWindow(first), nullptr);
  // The controls end after their windows without touching them again.
  form.DropControls();
}

// The opposite order: the control ends while its parent window lives on, so it has to destroy its
// window itself.
TEST_F(ControlWindowTest, AControlDestroyedFirstTakesItsWindowAndEntry) {
  AddRow({kControlButton});
  const HWND window = form.At(0).Window();
  form.DropControls();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(COrvikPanelObject::FromWindow(window), nullptr);
}

// Pointers 1, 3 and 11 name a cursor of their own. For 0 and 12 the method answers false and
// leaves the choice to the window.
TEST_F(ControlWindowTest, MousePointersChooseTheControlsCursor) {
  struct Case {
    int32_t pointer;
    LPCSTR cursor;  // null: the window's own cursor applies
  };
  AddRow({kControlButton});
  COrvikPanelObject &control = form.At(0);
  for (const Case &c : std::vector<Case>{{1, IDC_ARROW}, {3, IDC_IBEAM}, {11, IDC_WAIT}, {0, nullptr}, {12, nullptr}}) {
    SCOPED_TRACE(c.pointer);
    control.Aggregate().MousePointer(c.pointer, 1);
    ::SetCursor(nullptr);
    EXPECT_EQ(control.SetControlCursor(), c.cursor != nullptr);
    // Predefined cursors are shared, so loading one again gives the same handle and the two can be
    // compared directly.
    if (c.cursor) EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor));
  }
}

// The controls are made in list order, and each new one has no follower yet, so it goes on top.
// That gives 2, 1, 0 from the top.
TEST_F(ControlWindowTest, TheWindowOrderFollowsTheControlList) {
  AddRow({kControlButton, kControlButton, kControlButton});
  // Each window lies below the window of the control before it.
  std::vector<HWND> order;
  // The first child is the topmost window and each next one lies below it, so the vector runs from
  // top to bottom.
  for (HWND w = GetWindow(form.owner, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
  const std::vector<HWND> expected = {form.At(2).Window(), form.At(1).Window(),
                                      form.At(0).Window()};
  EXPECT_EQ(order, expected);
}

// The window is 40 by 20, and the client area is what the border leaves on both sides. Style 5
// takes 5 on each side, giving 30 by 10; style 6 takes 6 in all, giving 34 by 14; styles 9 and 10
// take 2 on each side, giving 36 by 16.
TEST_F(ControlWindowTest, EachBorderStyleLeavesItsClientArea) {
  struct Case {
    int32_t style;
    RECT client;
  };
  const std::vector<Case> cases = {
      {0, RECT{0, 0, 40, 20}},  {1, RECT{0, 0, 38, 18}}, {2, RECT{0, 0, 38, 18}},  {3, RECT{0, 0, 40, 20}},
      {4, RECT{0, 0, 38, 18}},  {5, RECT{0, 0, 30, 10}}, {6, RECT{0, 0, 34, 14}},  {9, RECT{0, 0, 36, 16}},
      {10, RECT{0, 0, 36, 16}},
  };
  AddRow({kControlButton});
  COrvikPanelObject &control = form.At(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    // The same control goes through all the styles, so each change also has to undo the border
    // before it.
    control.Aggregate().BorderStyle(c.style, 1);
    RECT client{};
    GetClientRect(control.Window(), &client);
    EXPECT_EQ(client.right, c.client.right);
    EXPECT_EQ(client.bottom, c.client.bottom);
    // The border is cut out of the window from the inside; it must not make the window grow.
    RECT window{};
    GetWindowRect(control.Window(), &window);
    EXPECT_EQ(window.right - window.left, 40) << "the window keeps its size";
  }
}

// A change of the tab stop forces a new window. The stored rectangle still has the left edge 60
// from the row, so 65 afterwards shows that the place was read from the old window.
TEST_F(ControlWindowTest, RemakingAWindowKeepsPlaceFocusAndReadyBit) {
  AddRow({kControlButton, kControlButton});
  COrvikPanelObject &control = form.At(1);
  FocusOn(1);
  const HWND before = control.Window();
  // The user moved the window: the new one goes where the old one was.
  MoveWindow(before, 65, 10, 40, 20, TRUE);
  control.Aggregate().TabStop(0, 1);
  EXPECT_NE(control.Window(), before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(form.Focused(), 1);
  // The bit is cleared only for the duration of the remaking, so it must be on again here.
  EXPECT_TRUE(form.readyBit);
  RECT rect{};
  // Read from the new window rather than from the stored rectangle, so the window itself has to
  // stand at 65 to 105.
  control.SyncRectFromWindow(rect);
  EXPECT_EQ(rect.left, 65);
  EXPECT_EQ(rect.right, 105);
}

// Two ways into the same error: a first creation, where there was no window before, and a
// remaking, where the old window is already destroyed when the new one fails.
TEST_F(ControlWindowTest, AWindowThatCannotBeMadeRaises292) {
  auto *control = new CWindowTestControl(&form, kControlButton, RECT{0, 0, 10, 10});
  // No window class is registered under this name, so the creation itself fails and the error
  // comes from there.
  control->className = "NoSuchControlClass";
  EXPECT_EQ(RaisedError([&] { control->CreateControlWindow(); }), 292);
  EXPECT_EQ(control->Window(), nullptr);
  // Remaking a window that cannot be made again leaves the form ready.
  CWindowTestControl *placed = form.Add(kControlButton, RECT{0, 20, 10, 30});
  ASSERT_NE(placed->Window(), nullptr);
  placed->className = "NoSuchControlClass";
  // Setting the identifier remakes the window, since the system takes it only on creation.
  EXPECT_EQ(RaisedError([&] { placed->Aggregate().ID(7, 1); }), 292);
  // The error leaves the remaking halfway, so this holds only because the bit is restored on the
  // way out.
  EXPECT_TRUE(form.readyBit);
  // The old window is gone and no new one came, so the control must not keep the old handle.
  EXPECT_EQ(placed->Window(), nullptr);
}

// Styles 0 and 3 are left out because they draw no border that takes room. Each control is 24 wide
// and starts 28 after the last, so the borders stay 4 apart.
TEST_F(ControlWindowTest, BordersMatchTheirPictures) {
  int x = 4;
  for (int32_t style : {1, 2, 4, 5, 6, 9, 10}) {
    CWindowTestControl *control = form.Add(kControlButton, RECT{x, 10, x + 24, 34});
    control->Aggregate().BorderStyle(style, 1);
    x += 28;
  }
  session.Pump();
  ExpectGolden(*CaptureWindow(form.owner), "forms/testdata/control_borders.png", GoldenTolerance{8, 0.01});
}

// A pane: a control whose window holds controls of its own, listed in its
// own container, which names the pane as its owning control.
class CPaneTestContainer : public CWindowTestForm {
 public:
  // Each container gets a name of its own from the counter, so nested and repeated panes do not
  // share one.
  explicit CPaneTestContainer(COrvikPanelObject &pane)
      : CWindowTestForm("PaneTestForm" + std::to_string(++made)), m_pane(pane) {}
  static inline int made = 0;
  // The controls inside become children of the pane's window, so that window has to exist before a
  // control is added.
  HWND GetOwnerWnd() override { return m_pane.Window(); }
  COrvikPanelObject *GetOwningControl() override { return &m_pane; }
  // The pane's controls are the form's: its current control is the form's.
  CWindowTestForm *form = nullptr;
  // Passed up one step at a time: from an inner pane to the outer pane's container and from there
  // to the form. The pointer has to be set before any control inside can take the focus.
  COrvikPanelObject *GetCurrentControl() override { return form->GetCurrentControl(); }
  void SetCurrentControl(HWND window) override { form->SetCurrentControl(window); }

 private:
  COrvikPanelObject &m_pane;
};

// Joins the two sides of a pane: it is a control in its parent's list and owns the container that
// lists the controls inside it.
class CPaneTestControl : public CWindowTestControl {
 public:
  CPaneTestControl(CWindowTestForm *form, RECT rect) : CWindowTestControl(form, kControlPane, RECT{rect}) {
    className = "STATIC";
    pane.form = form;
  }
  // The pane's window goes first, with its controls' windows: a control
  // window that went later would tell the pane's window while the pane is
  // half gone.
  ~CPaneTestControl() override {
    DestroyControlWindow();
    // The controls inside go here, while the container is still whole; as a member it ends only
    // after this body.
    pane.DropControls();
  }
  // Asking for this interface tells a pane from a plain control. The cast matters: the caller gets
  // an untyped pointer, which must already point at the container interface and not at the start
  // of the object.
  void *GetInterface(int id) override {
    if (id == IID_IControlContainer) return static_cast<IControlContainer *>(&pane);
    return CWindowTestControl::GetInterface(id);
  }
  // It keeps a reference to the pane that holds it, so the two live and end together.
  CPaneTestContainer pane{*this};
};

// With the panes' own windows skipped, the walk runs through four buttons: the first, the outer
// pane's button, the inner pane's button and the last. It has to enter and leave panes in both
// directions.
TEST_F(ControlWindowTest, TheTabWalkGoesThroughTheControlsOfPanes) {
  // The form: a button, a pane holding two buttons (the second holding a
  // pane of one button) and a last button.
  form.Add(kControlButton, RECT{10, 10, 40, 30});
  auto *outer = new CPaneTestControl(&form, RECT{50, 10, 190, 60});
  // The pane's window comes first, because the buttons added to the pane below are made as its
  // children.
  outer->CreateControlWindow();
  form.Add(kControlButton, RECT{10, 70, 40, 90});
  outer->pane.Add(kControlButton, RECT{0, 0, 30, 20});
  auto *inner = new CPaneTestControl(&outer->pane, RECT{40, 0, 130, 40});
  inner->CreateControlWindow();
  inner->pane.Add(kControlButton, RECT{0, 0, 30, 20});
  // The outer pane took index 1 when it was constructed, so the last button is 2 in the form's
  // list. The buttons inside panes are counted in their own containers.
  COrvikPanelObject *first = &form.At(0), *last = &form.At(2);
  COrvikPanelObject *paneFirst = &outer->pane.At(0), *deepest = &inner->pane.At(0);
  struct Case {
    const char *what;
    COrvikPanelObject *start;
    bool backwards;
    COrvikPanelObject *focused;
  };
  // The panes' own windows are no tab stops.
  outer->SetStyle(0);
  inner->SetStyle(0);
  // Control pointers stand in for indexes here, since an index means something only within one
  // container.
  for (const Case &c : std::vector<Case>{
           {"Shift+Tab on the first wraps into the last pane's last control", first, true, last},
           {"Tab goes into a pane", first, false, paneFirst},
           {"and into the pane inside it", paneFirst, false, deepest},
           {"and out of both to the control after the pane", deepest, false, last},
           {"Shift+Tab climbs back into the panes", last, true, deepest},
           {"Shift+Tab from a pane's first control leaves the pane", paneFirst, true, first},
       }) {
    SCOPED_TRACE(c.what);
    SetActiveWindow(form.owner);
    SetFocus(c.start->Window());
    session.Pump();
    if (c.backwards)
      session.Key(VK_TAB, {VK_SHIFT});
    else
      session.Key(VK_TAB);
    // The handle map knows the controls of all the containers, so one lookup serves for the form
    // and the panes alike.
    EXPECT_EQ(COrvikPanelObject::FromWindow(GetFocus()), c.focused);
  }
  // The last control of the form is inside a pane: Tab wraps to the first.
  form.At(2).Aggregate().Enabled(0, 1);
  SetFocus(deepest->Window());
  session.Key(VK_TAB);
  EXPECT_EQ(COrvikPanelObject::FromWindow(GetFocus()), first);
  session.Key(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(COrvikPanelObject::FromWindow(GetFocus()), deepest) << "and Shift+Tab back into the deepest pane";
}

// A control whose window runs a test's code inside one of its messages.
class CInsideMessageControl : public CWindowTestControl {
 public:
  // Taken from the range left to private window messages, so the system does not send it by
  // itself.
  static constexpr UINT kRun = WM_USER + 77;
  using CWindowTestControl::CWindowTestControl;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kRun) return CWindowTestControl::HandleWindowMessage(message, wParam, lParam);
    // The function has to be set before the message is sent; calling an empty one throws.
    inside();
    return 0;
  }
  std::function<void()> inside;
};

// A counted object standing for a script object.
class CCountedFace : public CSupports {
 public:
  void *GetInterface(int) override { return nullptr; }
  // Adding a reference answers the new count, so one less is the count before: with 2 held, it
  // answers 3 and this gives 2. The reference is given back at once.
  int32_t Count() {
    const int32_t count = AddRef() - 1;
    Release();
    return count;
  }
};

// While a message is handled, the dispatch stack holds the control and its script object. The
// stack's own references must be countable apart from the script's, and all of them must be gone
// when the message returns.
TEST_F(ControlWindowTest, AControlIsHeldWhileItsWindowHandlesAMessage) {
  CCountedFace face, formFace;
  form.topObject = &formFace;
  auto *control = new CInsideMessageControl(&form, kControlButton, RECT{10, 10, 40, 30});
  control->CreateControlWindow();
  control->SetScriptFace(&face);
  // Measured after the face is set, so whatever that step holds is already in the figure and only
  // the message's share shows below.
  const int32_t faceBefore = face.Count();
  bool ended = false;
  control->inside = [&] {
    // Exactly one message is being handled, and nothing inside it sends another to a control.
    EXPECT_EQ(DispatchingDepth(), 1);
    EXPECT_EQ(CountDispatchingFor(&face), 1) << "the reference the stack holds is not the script's";
    EXPECT_EQ(CountDispatchingFor(&formFace), 1) << "nor the form's";
    EXPECT_EQ(face.Count(), faceBefore + 1);
    // The form lets go of the control from inside the control's handler.
    control->Release();
    ended = true;
    EXPECT_EQ(form.GetControlCount(), 1) << "the control lives until its handler returns";
  };
  // Sending is synchronous: the handler has run and returned before the next statement, so the
  // locals it captured by reference are still there.
  SendMessageA(control->Window(), CInsideMessageControl::kRun, 0, 0);
  EXPECT_TRUE(ended);
  // The control is gone by now, so its pointer must not be used any more; the form's count tells
  // the end instead.
  EXPECT_EQ(form.GetControlCount(), 0) << "and ends after it";
  EXPECT_EQ(DispatchingDepth(), 0);
  EXPECT_EQ(face.Count(), faceBefore) << "the stack gave back what it held";
  // The object is a local and ends with this function while the form lives on, so the form must
  // not keep its address.
  form.topObject = nullptr;
}

// A queue of the program that records the windows whose messages it drops.
class CRecordingQueue : public IApplicationQueue {
 public:
  BOOL PeekMessage(MSG *, HWND, UINT, UINT, UINT) override { return FALSE; }
  LRESULT DispatchMessage(const MSG *) override { return 0; }
  void ClearTypeAhead() override {}
  void PullPendingKeys() override {}
  bool HasUnreadEscape() const override { return false; }
  int KeyCount() const override { return 0; }
  void QueueKeystroke(uint16_t) override {}
  void SendKeystrokeTo(uint16_t, HWND) override {}
  void RemoveWindowMessages(HWND window) override { dropped.push_back(window); }
  std::vector<HWND> dropped;
};

TEST_F(ControlWindowTest, AGoingWindowTakesItsQueuedMessagesWithIt) {
  CRecordingQueue queue;
  // The queue is shared by the program, so the one installed before is kept and put back while the
  // local queue still exists.
  IApplicationQueue *before = ApplicationQueue();
  SetApplicationQueue(&queue);
  AddRow({kControlButton});
  COrvikPanelObject &control = form.At(0);
  const HWND first = control.Window();
  control.Aggregate().TabStop(0, 1);  // a new window in its place
  const HWND second = control.Window();
  // The controls are dropped with the recording queue still installed; otherwise the second
  // window's end would go unseen.
  form.DropControls();
  SetApplicationQueue(before);
  // Both ways a window goes are covered, the remaking and the end of its control, each reported
  // once and in order.
  EXPECT_EQ(queue.dropped, (std::vector<HWND>{first, second}));
}

// The form buttons in their windows.
class ButtonWindowTest : public ControlWindowTest {
 protected:
  // Caption and rectangle are set before the window is made, so the window is created with them
  // instead of being changed afterwards.
  template <class Button>
  Button *Place(RECT rect, const char *caption = "") {
    auto *button = new Button(&form, -1);
    button->SetCaption(caption);
    button->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    button->CreateControlWindow();
    return button;
  }
  // Reads the value through the control, not the window. A value that is not logical counts as
  // unchecked, so a false answer does not prove the type.
  static bool Checked(COrvikPanelObject &control) {
    CVar value{};
    control.Value(value, 0);
    return value.tag == TAG_LOGICAL && ValueToLogical(value) != 0;
  }
};

// Arrow keys move within a group and wrap at its ends, unlike Tab, which walks the whole form.
// With the middle button disabled, each arrow from 0 lands on 2 and each arrow from 2 lands on 0.
TEST_F(ButtonWindowTest, ArrowKeysStepThroughTheGroupOverADisabledButton) {
  struct Case {
    int32_t start;
    BYTE key;
    int32_t focused;
  };
  for (int i = 0; i < 3; ++i) Place<COrvikButton>(RECT{10 + 50 * i, 10, 50 + 50 * i, 30});
  // Clearing the mark on buttons 1 and 2 joins them to button 0, so that all three form one group.
  form.At(1).Aggregate().Group(0, 1);
  form.At(2).Aggregate().Group(0, 1);
  form.At(1).Aggregate().Enabled(0, 1);
  for (const Case &c : std::vector<Case>{{0, VK_RIGHT, 2}, {2, VK_RIGHT, 0}, {0, VK_LEFT, 2}, {2, VK_UP, 0},
                                         {0, VK_DOWN, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.start << " key " << int{c.key});
    FocusOn(c.start);
    session.Key(c.key);
    EXPECT_EQ(form.Focused(), c.focused);
  }
  // A button that starts its own group keeps the focus.
  form.At(2).Aggregate().Group(1, 1);
  FocusOn(2);
  session.Key(VK_LEFT);
  EXPECT_EQ(form.Focused(), 2);
}

// The state is checked in two places, the control's value and the button window, because checking
// one radio has to clear the others in both.
TEST_F(ButtonWindowTest, RadiosInWindowsCheckOneOfTheirGroup) {
  std::vector<COrvikRadioButton *> radios;
  for (int i = 0; i < 3; ++i) radios.push_back(Place<COrvikRadioButton>(RECT{10, 10 + 25 * i, 90, 30 + 25 * i}));
  EXPECT_TRUE(Checked(*radios[0]));
  EXPECT_FALSE(Checked(*radios[1])) << "a radio after another starts unchecked";
  // The point lies just inside the button, and the click brings the focus as well as the check;
  // the arrow key below starts from there.
  session.Click(radios[2]->Window(), POINT{5, 5});
  EXPECT_EQ(form.Focused(), 2);
  EXPECT_TRUE(Checked(*radios[2]));
  EXPECT_FALSE(Checked(*radios[0])) << "checking the third unchecks the first";
  EXPECT_EQ(SendMessageA(radios[0]->Window(), BM_GETCHECK, 0, 0), 0) << "the window shows it";
  // The arrow keys inside the group check the radio they reach.
  session.Key(VK_UP);
  EXPECT_EQ(form.Focused(), 1);
  EXPECT_TRUE(Checked(*radios[1]));
  EXPECT_FALSE(Checked(*radios[2]));
}

TEST_F(ButtonWindowTest, ACheckBoxClickTogglesItsValue) {
  auto *box = Place<COrvikCheckBox>(RECT{10, 10, 90, 30});
  EXPECT_FALSE(Checked(*box));
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_TRUE(Checked(*box));
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_FALSE(Checked(*box));
  // The space bar reaches the box because the clicks above left the focus on it.
  session.Key(VK_SPACE);
  EXPECT_TRUE(Checked(*box)) << "the space bar is a click";
  CVar value{};
  CVar::SetLogical(value, 0);
  // Set by the program and not by a click, so the control itself has to pass the new state on to
  // its window.
  box->Value(value, 1);
  EXPECT_EQ(SendMessageA(box->Window(), BM_GETCHECK, 0, 0), 0) << "a set shows in the window";
}

// Pictures of the same button are compared with each other and not with a stored image, so the
// test depends only on whether the face changes and changes back.
TEST_F(ButtonWindowTest, GlyphsSetOnAnOpenButtonShowAndGo) {
  ScopedResourceLibrary resources;
  auto *button = Place<COrvikButton>(RECT{10, 10, 110, 40}, "Go");
  session.Pump();
  const std::unique_ptr<Surface> plain = CaptureWindow(button->Window());
  button->UpBitmap("resource 610", 1);
  session.Pump();
  const std::unique_ptr<Surface> glyph = CaptureWindow(button->Window());
  // The old picture goes while the window holds the new one.
  button->UpBitmap("resource 610", 1);
  session.Pump();
  // Counts the pixels that differ. Both pictures come from the same window at the same size, so
  // one set of bounds serves for both.
  auto differing = [](const Surface &a, const Surface &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) count += a.Get(x, y) != b.Get(x, y);
    return count;
  };
  // A threshold above a few pixels, so that a stray difference does not pass for a glyph.
  EXPECT_GT(differing(*plain, *glyph), 20) << "the glyph shows";
  EXPECT_EQ(differing(*glyph, *CaptureWindow(button->Window())), 0) << "the same glyph again looks the same";
  button->UpBitmap("", 1);
  session.Pump();
  EXPECT_EQ(differing(*plain, *CaptureWindow(button->Window())), 0) << "no glyph: the plain face again";
}

// The point 6, 6 lies inside the border and away from the caption, which makes it a sample of the
// plain face.
TEST_F(ButtonWindowTest, APushButtonShowsItsColours) {
  auto *button = Place<COrvikButton>(RECT{10, 10, 110, 40}, "Go");
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(button->Window());
  // The colour is turned into the surface's own pixel form first, since the two need not store it
  // alike.
  EXPECT_EQ(picture->Get(6, 6), picture->PixelOf(GetSysColor(COLOR_BTNFACE))) << "black alone keeps the face";
  button->Color("white/red", 1);
  session.Pump();
  picture = CaptureWindow(button->Window());
  EXPECT_EQ(picture->Get(6, 6), picture->PixelOf(RGB(255, 0, 0))) << "the background is the face";
  // Only pure white counts, so blended pixels at the edges of the letters are left out and the
  // limit stays low.
  int white = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x) white += picture->Get(x, y) == picture->PixelOf(RGB(255, 255, 255));
  EXPECT_GT(white, 10) << "the caption is drawn in the foreground";
}

// Being enabled and being a tab stop are different things: the first decides whether a press is
// taken, the second only whether the walk stops there.
TEST_F(ButtonWindowTest, APressOnACheckBoxNeedsAnEnabledWindow) {
  auto *box = Place<COrvikCheckBox>(RECT{10, 10, 90, 30});
  auto *other = Place<COrvikCheckBox>(RECT{10, 40, 90, 60});
  box->Aggregate().Enabled(0, 1);
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_FALSE(Checked(*box)) << "a disabled box takes no press";
  box->Aggregate().Enabled(1, 1);
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_TRUE(Checked(*box));
  other->Aggregate().TabStop(0, 1);
  // The handle is asked for again after the tab stop changed, because that change gives the box a
  // new window.
  session.Click(other->Window(), POINT{5, 5});
  EXPECT_TRUE(Checked(*other)) << "a box that is no tab stop still takes a press";
}

// The default look belongs to the focused push button and falls back to the button marked as
// default when the focus is on something else.
TEST_F(ButtonWindowTest, TheFocusCarriesTheDefaultLook) {
  auto *save = Place<COrvikButton>(RECT{10, 10, 70, 30});
  auto *other = Place<COrvikButton>(RECT{80, 10, 140, 30});
  auto *box = Place<COrvikCheckBox>(RECT{10, 40, 90, 60});
  save->Default(1, 1);
  // The lowest bit of the window style tells a default push button from an ordinary one, so this
  // reads what the window shows and not the control's property.
  auto isDefault = [](COrvikButton *b) { return (GetWindowLongPtrA(b->Window(), GWL_STYLE) & 1) != 0; };
  FocusOn(1);
  EXPECT_TRUE(isDefault(other));
  EXPECT_FALSE(isDefault(save)) << "the focused button has the look";
  // Index 2 is the check box, the third control placed; it cannot carry the look itself.
  FocusOn(2);
  EXPECT_FALSE(isDefault(other));
  EXPECT_TRUE(isDefault(save)) << "a control that is no button gives it back";
  EXPECT_EQ(box->Window(), GetFocus());
}

TEST_F(ButtonWindowTest, ButtonsMatchTheirPicture) {
  // Marked as default without having the focus, so the picture shows the look a button has by its
  // property alone.
  Place<COrvikButton>(RECT{10, 10, 80, 34}, "&Save")->Default(1, 1);
  Place<COrvikButton>(RECT{90, 10, 160, 34}, "Cancel");
  // Check boxes and radios take the width of their captions.
  auto *box = Place<COrvikCheckBox>(RECT{10, 44, 20, 64}, "Paid");
  CVar on{};
  CVar::SetLogical(on, 1);
  box->Value(on, 1);
  Place<COrvikRadioButton>(RECT{10, 74, 20, 94}, "One");
  Place<COrvikRadioButton>(RECT{90, 74, 100, 94}, "Two");
  session.Pump();
  ExpectGolden(*CaptureWindow(form.owner), "forms/testdata/button_windows.png", GoldenTolerance{8, 0.01});
}

TEST_F(ButtonWindowTest, ButtonsPaintedByThemselvesMatchTheirPicture) {
  // Buttons without windows, painted into the form's surface at given
  // rectangles, as the design surface has them paint.
  auto *button = new COrvikButton(&form, -1);
  button->SetCaption("Save");
  auto *box = new COrvikCheckBox(&form, -1);
  box->SetCaption("Paid");
  CVar on{};
  CVar::SetLogical(on, 1);
  box->Value(on, 1);
  auto *checked = new COrvikRadioButton(&form, -1);
  checked->SetCaption("One");
  auto *unchecked = new COrvikRadioButton(&form, -1);
  unchecked->SetCaption("Two");
  auto *empty = new COrvikCheckBox(&form, -1);
  empty->SetCaption("Due");
  // Waiting paints are handled first, so they do not come later and cover what is drawn by hand.
  session.Pump();
  HDC dc = GetDC(form.owner);
  const std::vector<std::pair<COrvikButton *, RECT>> painted = {
      {button, RECT{10, 10, 90, 34}},   {box, RECT{10, 44, 90, 64}},        {empty, RECT{100, 44, 180, 64}},
      {checked, RECT{10, 74, 90, 94}}, {unchecked, RECT{100, 74, 180, 94}}};
  // The same three steps as for a window's own painting: give the rectangle, paint, clear. The
  // rectangle is a different one for each control and must not be left behind.
  for (const auto &[control, rect] : painted) {
    control->SetPaintInfo(&rect, 1, 1);
    control->Paint(dc, 0);
    control->ClearPaintInfo();
  }
  ReleaseDC(form.owner, dc);
  ExpectGolden(*CaptureWindow(form.owner), "forms/testdata/buttons_painted.png", GoldenTolerance{8, 0.01});
}

// The controls have no windows and are drawn through their rendering call, in page units instead
// of pixels.
TEST_F(ButtonWindowTest, ButtonsOnAReportPageMatchTheirPicture) {
  auto *button = new COrvikButton(&form, -1);
  button->SetCaption("Save");
  button->SetRect(10, 10, 90, 34);
  button->Color("white/blue", 1);
  auto *box = new COrvikCheckBox(&form, -1);
  box->SetCaption("Paid");
  box->SetRect(10, 44, 110, 64);
  box->Aggregate().BorderStyle(4, 1);
  CVar on{};
  CVar::SetLogical(on, 1);
  box->Value(on, 1);
  auto *radio = new COrvikRadioButton(&form, -1);
  radio->SetCaption("One");
  radio->SetRect(10, 74, 110, 94);
  radio->Color("black/yellow", 1);
  // A box beyond the area's right edge is left to the next area.
  auto *beyond = new COrvikCheckBox(&form, -1);
  beyond->SetCaption("Late");
  beyond->SetRect(130, 10, 190, 30);
  session.Pump();
  HDC dc = GetDC(form.owner);
  // Extents of 1440 units to one inch of device pixels make a unit 1/1440 inch. At 96 pixels an
  // inch, one pixel is 15 units.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
  // The area is 120 pixels wide, which at 96 pixels an inch is 1800 units, and two inches high.
  // The last box starts at 130 and so lies wholly to the right of it.
  RECT area{0, 0, 120 * 1440 / GetDeviceCaps(dc, LOGPIXELSX), 2 * 1440};
  // The box outside the area has to answer 1 as well: being left for the next area is no failure.
  for (COrvikButton *control : {static_cast<COrvikButton *>(button), static_cast<COrvikButton *>(box),
                                static_cast<COrvikButton *>(radio), static_cast<COrvikButton *>(beyond)})
    EXPECT_EQ(control->Aggregate().Render(dc, area, 0, 0), 1);
  ReleaseDC(form.owner, dc);
  ExpectGolden(*CaptureWindow(form.owner), "forms/testdata/buttons_report.png", GoldenTolerance{8, 0.01});
}

TEST(ControlBorderTest, PrinterInsetsAndTextColours) {
  HDC screen = CreateCompatibleDC(nullptr);
  struct Case {
    int32_t style;
    RECT insets;
  };
  // One pixel in page units: at 96 pixels an inch this is 15 and the five below are 75. The five
  // are divided in one step, because five times a rounded pixel can differ: at 100 an inch it
  // would be 70 instead of 72.
  const int one = 1440 / GetDeviceCaps(screen, LOGPIXELSX);
  const int five = 7200 / GetDeviceCaps(screen, LOGPIXELSX);
  for (const Case &c : std::vector<Case>{{0, RECT{0, 0, 0, 0}},
                                         {3, RECT{0, 0, 0, 0}},
                                         {7, RECT{one, one, one, one}},
                                         {5, RECT{five, five, five, five}},
                                         {6, RECT{one, one, five, five}},
                                         {11, RECT{0, 0, 0, 0}}}) {
    // Filled with -1 beforehand, so a style without a border passes only if the zeros are really
    // written.
    RECT out{-1, -1, -1, -1};
    GetBorderInsets(screen, c.style, out);
    // Left and bottom are enough to tell style 6 from an even border: it has one pixel at the left
    // and top and five at the right and bottom.
    EXPECT_EQ(out.left, c.insets.left) << c.style;
    EXPECT_EQ(out.bottom, c.insets.bottom) << c.style;
  }
  DeleteDC(screen);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(PickTextColor(0x123456, 7), grey);
  // Grey text cannot be used when the first argument is that same grey, so the shadow colour takes
  // its place. If the shadow is the same colour too, the second argument is answered.
  EXPECT_EQ(PickTextColor(grey, 7), grey == shadow ? 7u : shadow);
}

}  // namespace
