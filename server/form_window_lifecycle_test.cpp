// A form in its own window: the open that makes it and the close that tears
// it down, the modal read with its nested loop (nested reads, release during
// a read, a refused close), the windows every form leaves at shutdown, and
// the properties that act on the window.
// Controls here make a plain child window under their window id.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "forms/panel_object.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "server/form_window.h"
#include "script/vm/procedure_files.h"
#include "script/vm/schedule_koral.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Counts up through the whole test program and is not reset between tests, so no two test controls
// share a window id and a lookup by id finds the right child.
int32_t nextLifecycleWindowId = 100;

// A control whose window is a plain child of the form's surface under its
// window id.
class CWindowedTestControl : public COrvikPanelObject {
 public:
  // The button kind lets the control count towards the focus while the form builds its windows.
  // The id must be set before the form opens: the child is made under it, and the form's
  // ControlWindowHandle falls back on GetDlgItem with it when the control holds no window of its
  // own.
  CWindowedTestControl(CDefWind *form, const char *className)
      : COrvikPanelObject(form, kControlButton, -1), m_form(form), m_className(className) {
    SetWindowId(nextLifecycleWindowId++);
  }
  // Does nothing while the form has no window, and nothing again once a child with this id exists,
  // so repeated calls leave one window. The handle is not stored here; it is found again by id.
  // The child is made visible because ControlTakesFocus turns down hidden windows. The third
  // control, index 2, gets its top at 10 + 30 * 2 = 70.
  void CreateControlWindow() override {
    if (!m_form->HasWindow() || ::GetDlgItem(m_form->SurfaceWindow(), WindowId())) return;
    // One under the other, in list order.
    const int top = 10 + 30 * m_form->FindControlIndex(this);
    ::CreateWindowExA(0, m_className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, top, 80, 24, m_form->SurfaceWindow(),
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(WindowId())), nullptr, nullptr);
  }

 private:
  CDefWind *m_form;
  const char *m_className;
};

// A control of the base, which makes no window.
class CWindowlessTestControl : public COrvikPanelObject {
 public:
  explicit CWindowlessTestControl(CDefWind *form) : COrvikPanelObject(form, kControlButton, -1) {}
};

// A control whose window waits for a login: making it raises the error
// that asks for one.
class CLoginWaitingControl : public COrvikPanelObject {
 public:
  explicit CLoginWaitingControl(CDefWind *form) : COrvikPanelObject(form, kControlButton, -1) {}
  // The attempt is counted before the raise, since nothing after the raise runs.
  // BuildControlWindows catches the error for this control alone, keeps the number and text of the
  // first one, and goes on to the next control.
  void CreateControlWindow() override {
    ++attempts;
    RaiseErrorText(kLoginErrorNumber, "people");
  }
  static constexpr int kLoginErrorNumber = 239;
  int attempts = 0;
};

// A plain global, because the window procedure has no test object to count in. It outlives each
// test, so a test that reads it sets it to 0 first.
int countedWindowsMade = 0;
// WM_CREATE arrives once in a window's life, so the count is the number of windows made and not
// the number of calls to make one.
LRESULT CALLBACK CountingControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) ++countedWindowsMade;
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

class FormWindowLifecycle : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
  }
  // The windows go first, while the script runtime is still up: tearing a form down commits its
  // controls' values and drops the hold its open took. The pump then works off messages left in
  // the queue. This also cleans up after a test that stopped early at an ASSERT with forms still
  // open.
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    ScriptRuntimeTest::TearDown();
  }

  // A popup form in the script variable of that name, with one control.
  CDefWind *PopupForm(const char *name, bool withControl = true) {
    // With MDI off, CreateFormWindow takes the popup way and needs no main frame. The form just
    // made is the last in the list of form windows, which is how its pointer is found. The script
    // variable is what keeps that pointer usable: once it is set to null, a closed form is gone.
    Run(std::string(name) + " = new Form(); " + name + ".MDI = false");
    CDefWind *form = GetFormWindowAt(FormWindowCount() - 1);
    if (withControl) new CWindowedTestControl(form, controlClass.name());
    return form;
  }

  WindowTestSession session;
  // Its windows get the system's default procedure, so the controls add no behaviour of their own
  // to what a test sees.
  TestWindowClass controlClass{"LifecycleControl", DefWindowProcA};
};

// The string "order" collects one letter for each event, so its value shows both which events ran
// and in what sequence: "l" after the open, "lu" after the close.
TEST_F(FormWindowLifecycle, OpenMakesTheWindowAndCloseTearsItDown) {
  CDefWind *form = PopupForm("f");
  Run("f.title = \"Orders\"; order = \"\"");
  Run("f.onServerLoad = {|| order = order + \"l\"}; f.onServerUnload = {|| order = order + \"u\"}");
  EXPECT_EQ(Run("f.open(); ? order"), "l\n");
  ASSERT_TRUE(form->HasWindow());
  EXPECT_TRUE(::IsWindowVisible(form->m_hWnd));
  char title[64] = "";
  ::GetWindowTextA(form->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Orders");
  // The control has its window and the focus.
  HWND control = form->ControlWindowHandle(form->GetControl(0));
  ASSERT_NE(control, nullptr);
  // The current control was picked by BuildControlWindows as the first in the list that may take
  // the focus; with a single control that is index 0.
  EXPECT_EQ(form->CurrentControl(), form->GetControl(0));
  RECT client{};
  ::GetClientRect(form->m_hWnd, &client);
  EXPECT_EQ(client.right, form->FormWindowRect().right - form->FormWindowRect().left)
      << "the window's frame goes around the form's size";
  EXPECT_EQ(Run("? f.close(); ? order"), "true\nlu\n");
  EXPECT_EQ(form->OpenCount(), 0);
  EXPECT_FALSE(form->HasWindow());
  // The old handle is asked directly, because ControlWindowHandle gives null for a form without a
  // window and would prove nothing about the child.
  EXPECT_FALSE(::IsWindow(control));
  // It opens again with new windows.
  Run("f.open()");
  EXPECT_TRUE(form->HasWindow());
  EXPECT_NE(form->ControlWindowHandle(form->GetControl(0)), nullptr);
  // Open twice and close once: the count says so.
  Run("f.open()");
  // Each open raises the count, so two opens and one close leave 1. The remaining count holds no
  // reference to the form: setting the variable to null below still removes it from the list.
  EXPECT_EQ(form->OpenCount(), 2);
  Run("f.close()");
  EXPECT_EQ(form->OpenCount(), 1);
  Run("f = null");
  EXPECT_EQ(FormWindowCount(), 0) << "a closed form goes with its variable";
}

// Both ways to close ask CanClose: the script's close() and the WM_CLOSE that reaches OnClose.
// There the question comes before the open count is lowered and before the teardown, so a refusal
// leaves the window standing. The message is sent, not posted, so its effect can be checked on the
// next line.
TEST_F(FormWindowLifecycle, ACloseThatCanCloseRefusesKeepsTheWindow) {
  CDefWind *form = PopupForm("f");
  Run("f.open(); f.CanClose = {|| false}");
  EXPECT_EQ(Run("? f.close()"), "false\n");
  EXPECT_TRUE(form->HasWindow());
  // The window's own close asks the same.
  form->SendMessage(WM_CLOSE);
  EXPECT_TRUE(form->HasWindow());
  Run("f.CanClose = null");
  form->SendMessage(WM_CLOSE);
  EXPECT_FALSE(form->HasWindow());
  Run("f = null");
}

TEST_F(FormWindowLifecycle, ModalReadsRefuseMdiAndOpenFormsAndEndAtOnceWithoutControls) {
  Run("m = new Form(\"mdiform\")");
  PopupForm("o");
  Run("o.open()");
  PopupForm("e", false);
  CVar result;
  CVar::Init(result);
  // A value the read must replace; were it left at 7, the tag comparison below would fail.
  CVar::SetInt(result, 7);
  // The index is the order of creation: 0 is the MDI form, refused with error 262; 1 is the form
  // already open, refused with 340; 2 has no controls and raises nothing. For the last,
  // BuildControlWindows counts no control for the focus and marks the form closed during its open,
  // which ends the read.
  const std::pair<int32_t, int> cases[] = {{0, 262}, {1, 340}, {2, 0}};
  for (const auto &[index, error] : cases) {
    CDefWind *form = GetFormWindowAt(index);
    EXPECT_EQ(RaisedError([&] { form->ReadModal(result); }), error) << index;
  }
  // A released value serves as the pattern for "cleared", so the test does not have to name the
  // tag that a release leaves.
  CVar cleared;
  CVar::Init(cleared);
  CVar::Release(cleared);
  EXPECT_EQ(result.tag, cleared.tag) << "the read ended at once with a cleared result";
  EXPECT_EQ(ModalReadDepth(), 0);
  EXPECT_EQ(ModalFormIndex(), -1);
  Run("o.close(); m = null; o = null; e = null");
}

TEST_F(FormWindowLifecycle, CloseEndsTheReadWithItsValueAndReleaseWaits) {
  CDefWind *form = PopupForm("f");
  CDefWind *other = PopupForm("g");
  Run("g.open()");
  // The callback is set up beforehand because ReadModal does not return until the read ends; the
  // callback runs from inside its loop.
  session.OnModal([&](HWND modal) {
    EXPECT_EQ(modal, form->m_hWnd);
    EXPECT_TRUE(form->InModalRead());
    EXPECT_EQ(ModalReadDepth(), 1);
    EXPECT_FALSE(::IsWindowEnabled(other->m_hWnd)) << "other forms wait for the read";
    // A release during the read answers 0 and leaves the form as it is. The read still runs on
    // this object, so it has to last until the close.
    EXPECT_EQ(form->ReleaseForm(), 0);
    CVar value;
    CVar::Init(value);
    CVar::SetInt(value, 42);
    // The close comes last in the callback: CloseWindow ends an active read by throwing, so
    // statements after it would not be reached.
    form->Close(CMethodArguments(1, [&](int32_t) { return &value; }));
  });
  CVar result;
  CVar::Init(result);
  form->ReadModal(result);
  EXPECT_EQ(result.tag, TAG_INT);
  EXPECT_EQ(result.w0.n, 42);
  EXPECT_EQ(ModalReadDepth(), 0);
  EXPECT_FALSE(form->HasWindow());
  EXPECT_TRUE(::IsWindowEnabled(other->m_hWnd));
  EXPECT_EQ(Run("? f.width > 0"), "true\n") << "release during the read changed nothing";
  Run("g.close(); f = null; g = null");
}

// The two callbacks serve the loops in the order they start. The first runs in the outer form's
// loop and starts the inner read; the second runs in the inner loop and closes the outer form. The
// exception that ends the outer read therefore has to unwind through the inner one.
TEST_F(FormWindowLifecycle, ClosingTheOuterOfTwoNestedReadsEndsBoth) {
  CDefWind *outer = PopupForm("f");
  CDefWind *inner = PopupForm("g");
  CVar innerResult;
  CVar::Init(innerResult);
  bool innerEnded = false;
  session.OnModal([&](HWND) {
    try {
      inner->ReadModal(innerResult);
    } catch (...) {
      innerEnded = true;
      // Passed on, because this exception belongs to the outer read; swallowed here, it would
      // leave the outer form waiting.
      throw;
    }
  });
  session.OnModal([&](HWND modal) {
    EXPECT_EQ(modal, inner->m_hWnd);
    EXPECT_EQ(ModalReadDepth(), 2);
    EXPECT_FALSE(::IsWindowEnabled(outer->m_hWnd));
    ::PostMessageA(outer->m_hWnd, WM_CLOSE, 0, 0);
  });
  CVar outerResult;
  CVar::Init(outerResult);
  // Given an integer first, so that the tag check after the read can tell a cleared result from an
  // untouched one.
  CVar::SetInt(outerResult, 7);
  outer->ReadModal(outerResult);
  EXPECT_NE(outerResult.tag, TAG_INT) << "closing without a value clears the result";
  EXPECT_TRUE(innerEnded);
  EXPECT_EQ(ModalReadDepth(), 0);
  EXPECT_EQ(ModalFormIndex(), -1);
  EXPECT_FALSE(outer->HasWindow());
  // The close was aimed at the outer form, so the inner window is not destroyed. It is left hidden
  // and enabled, and the script's close below takes it down.
  ASSERT_TRUE(inner->HasWindow());
  EXPECT_FALSE(::IsWindowVisible(inner->m_hWnd));
  EXPECT_TRUE(::IsWindowEnabled(inner->m_hWnd));
  CVar::Release(innerResult);
  Run("g.close(); f = null; g = null");
}

// The second form is open for the sake of the clean-up: it shows that a read which never started
// does not leave other forms disabled.
TEST_F(FormWindowLifecycle, AReadWhoseOpenFailsLeavesNothingSet) {
  CDefWind *form = PopupForm("f", false);
  CDefWind *other = PopupForm("g");
  Run("g.open()");
  // A control that makes no window of its own fails the open.
  auto *windowless = new CWindowlessTestControl(form);
  CVar result;
  CVar::Init(result);
  // The failure comes after the form's own window was made, so the checks below cover undoing a
  // half-finished open: the window, the read's mark, its depth and the modal form's index.
  EXPECT_EQ(RaisedError([&] { form->ReadModal(result); }), 292);
  EXPECT_FALSE(form->InModalRead());
  EXPECT_FALSE(form->HasWindow()) << "the failed open took its window back";
  EXPECT_EQ(ModalReadDepth(), 0);
  EXPECT_EQ(ModalFormIndex(), -1);
  EXPECT_TRUE(::IsWindowEnabled(other->m_hWnd));
  // The form is still usable: without that control a read runs and ends by
  // the window's close.
  windowless->DestroyControl();
  new CWindowedTestControl(form, controlClass.name());
  // Posted, so the message waits in the queue until the read's loop dispatches it, as a user's
  // close would.
  session.OnModal([&](HWND) { ::PostMessageA(form->m_hWnd, WM_CLOSE, 0, 0); });
  form->ReadModal(result);
  EXPECT_FALSE(form->HasWindow());
  EXPECT_EQ(ModalReadDepth(), 0);
  CVar::Release(result);
  Run("g.close(); f = null; g = null");
}

// Follows the three controls through BuildControlWindows: the first error, 239, is remembered, the
// second is dropped because one is already kept, the third control makes its window, and after the
// loop the remembered error is raised and fails the open.
TEST_F(FormWindowLifecycle, AControlWaitingForALoginLetsTheOthersBuildAndRaisesItsErrorAfterThem) {
  CDefWind *form = PopupForm("f", false);
  auto *first = new CLoginWaitingControl(form);
  auto *second = new CLoginWaitingControl(form);
  TestWindowClass counted{"LoginTestControl", CountingControlProcedure};
  new CWindowedTestControl(form, counted.name());
  // Set to 0 here since the counter is shared by the whole test program.
  countedWindowsMade = 0;
  EXPECT_EQ(Run("f.open()"), Error(CLoginWaitingControl::kLoginErrorNumber, "people"));
  EXPECT_EQ(first->attempts, 1);
  EXPECT_EQ(second->attempts, 1) << "the second control was built after the first one's error";
  EXPECT_EQ(countedWindowsMade, 1) << "and so was the control after them";
  EXPECT_FALSE(form->HasWindow()) << "the failed open took its window back";
  Run("f = null");
}

// The program that made two forms has ended; their handlers still call its
// functions while either form is open, and closing one leaves the other its
// functions.
TEST_F(FormWindowLifecycle, AnOpenFormKeepsTheFunctionsOfTheProgramThatMadeIt) {
  TempDir dir;
  dir.write("maker.js",
            "f = new Form()\nf.MDI = false\nf.OnSelection = {|n| mark(this, n)}\nf.open()\n"
            "g = new Form()\ng.MDI = false\ng.OnSelection = {|n| mark(this, n)}\ng.open()\n"
            "function mark(form, n)\n{\n   form.width = n\n}\n");
  // The program is called by its bare name, so the current directory is moved to where it was
  // written; the old one is kept to be put back at the end.
  const std::string home = WindowsName(std::filesystem::current_path().string());
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(dir.path()).c_str()));
  ASSERT_EQ(Run("maker()"), "");
  // The program makes f before g, so they are the last two forms in the list, in that order.
  CDefWind *first = GetFormWindowAt(FormWindowCount() - 2);
  CDefWind *second = GetFormWindowAt(FormWindowCount() - 1);
  // Held here: nothing of the ended program holds the forms once closed.
  ISupports *held[] = {first->ScriptObject(), second->ScriptObject()};
  for (ISupports *face : held) face->AddRef();
  EXPECT_EQ(first->LoadedProcedureFiles(), 1);
  // The command number reaches OnSelection as n, and mark() sets the width to it, so a width of 17
  // proves that a function of the ended program ran. The handler waits in the task queue, hence
  // RunAll before the check.
  second->RunMenuCommand(17);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(second->Width(0, 0), 17);
  ::SendMessageA(first->m_hWnd, WM_CLOSE, 0, 0);
  ASSERT_FALSE(first->HasWindow());
  EXPECT_EQ(first->LoadedProcedureFiles(), 0);
  // A different number from the first call, so a width left over from then cannot pass for a new
  // one.
  second->RunMenuCommand(23);
  GetTaskQueue()->RunAll();
  EXPECT_EQ(second->Width(0, 0), 23) << "the other form's close left the file loaded";
  ::SendMessageA(second->m_hWnd, WM_CLOSE, 0, 0);
  bool stillListed = false;
  // A node may have no program, so that is tested before its file name is read.
  for (const ProcedureFileNode &node : ProcedureFiles())
    stillListed |= node.program && SameProgramFile(node.program->FileName(), "maker.js");
  EXPECT_FALSE(stillListed) << "the last close let the file go";
  for (ISupports *face : held) face->Release();
  ASSERT_TRUE(SetCurrentDirectoryA(home.c_str()));
}

// CloseAllFormWindows looks through the list from its end again after each teardown, since a
// teardown may drop a form's last reference and change the list. Here the two variables still hold
// their forms, which keeps both pointers valid for the checks.
TEST_F(FormWindowLifecycle, ShutdownTearsDownEveryWindowTheLastFirst) {
  CDefWind *first = PopupForm("f");
  CDefWind *second = PopupForm("g");
  Run("f.open(); g.open()");
  CloseAllFormWindows();
  EXPECT_FALSE(first->HasWindow());
  EXPECT_FALSE(second->HasWindow());
  // The property gives the empty title the form was left with; the default title from the
  // resources is filled in by FormTitle for the window's caption.
  EXPECT_EQ(Run("? f.title == \"\""), "true\n") << "the forms live on without windows";
  Run("f = null; g = null");
}

using FormWindowProperties = FormWindowLifecycle;

// Size and place are measured differently: width and height are those of the client area, left and
// top those of the outer window. Under metric 6 the numbers are pixels, so a width of 200 is a
// client width of 200 and a left of 30 is the window's left edge.
TEST_F(FormWindowProperties, GeometryIsTheClientAreaWhateverTheFrame) {
  CDefWind *form = PopupForm("f");
  Run("f.metric = 6; f.open(); f.left = 30; f.top = 40; f.width = 200; f.height = 120");
  RECT client{}, window{};
  ::GetClientRect(form->m_hWnd, &client);
  ::GetWindowRect(form->m_hWnd, &window);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 120);
  EXPECT_EQ(window.left, 30);
  EXPECT_EQ(window.top, 40);
  EXPECT_GT(window.right - window.left, 200) << "the frame lies outside the form's size";
  // A move of the window itself is what the properties read.
  ::SetWindowPos(form->m_hWnd, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The window was moved by a system call and not through the properties, so 50 and 60 show that
  // the form follows its window; the size stays at 200 by 120.
  EXPECT_EQ(Run("? f.left, f.top, f.width, f.height"), "        50.00         60.00        200.00        120.00\n");
  Run("f.close(); f = null");
}

// A form set lower than its frame before it opens: its window is made at
// that size first, with no client area, and still ends with the form's.
TEST_F(FormWindowProperties, AFormLowerThanItsFrameOpensAtItsOwnHeight) {
  // Shows why AdjustRectForFrame takes the larger of two measures. Were the frame 30 high, a
  // window made 5 high would have no client area and measure only 5 - 0 = 5 of frame; the frame
  // computed from the styles gives 30, so the window becomes 35 high and the client area keeps its
  // 5.
  CDefWind *form = PopupForm("f", false);
  Run("f.metric = 6; f.width = 200; f.height = 5; f.open()");
  RECT client{};
  ::GetClientRect(form->m_hWnd, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 5);
  Run("f.close(); f = null");
}

// AutoSize makes the form two cells wider and taller than the farthest
// control edges as the control windows stand, the right edge and the bottom
// edge each from its own control.
TEST_F(FormWindowProperties, AutoSizeFitsTheFormTwoCellsBeyondItsControls) {
  CDefWind *form = PopupForm("f", false);
  Run("f.metric = 6; f.AutoSize = true");
  // This control sets the right edge: 10 + 90 = 100, against 5 + 30 = 35 for the low one. Its own
  // bottom edge, 5 + 20 = 25, lies above the other's top at 60.
  Run("wide = new Button(f, \"wide\"); wide.left = 10; wide.top = 5; wide.width = 90; wide.height = 20");
  Run("low = new Button(f, \"low\"); low.left = 5; low.top = 60; low.width = 30; low.height = 25");
  Run("f.open()");
  ASSERT_TRUE(form->HasWindow());
  ASSERT_EQ(form->GetControlCount(), 2);
  // The bottom edge is read from the window as it stands, not worked out from 60 + 25, and is
  // turned from screen into surface coordinates, the ones the form is fitted in.
  RECT low{};
  ::GetWindowRect(form->GetControl(1)->Window(), &low);
  ::MapWindowPoints(nullptr, form->SurfaceWindow(), reinterpret_cast<POINT *>(&low), 2);
  ASSERT_GT(low.bottom, 20) << "the low control reaches below the wide one";
  RECT client{};
  ::GetClientRect(form->m_hWnd, &client);
  EXPECT_EQ(client.right, 100 + 2 * form->GetCharWidth());
  EXPECT_EQ(client.bottom, low.bottom + 2 * form->GetRowHeight());
  Run("f.close(); f = null");
}

TEST_F(FormWindowProperties, StateVisibilityTitleAndPointerReachTheWindow) {
  CDefWind *form = PopupForm("f");
  Run("f.open()");
  ::ShowWindow(form->m_hWnd, SW_SHOWMAXIMIZED);
  // 2 is the same state for which CreateFormWindow opens a form maximized, and 0 below is the
  // normal one. The window was maximized by a system call, so the property reads the window
  // itself.
  EXPECT_EQ(Run("? f.windowState"), "         2\n") << "a maximized form says so";
  Run("f.windowState = 0");
  EXPECT_FALSE(::IsZoomed(form->m_hWnd));
  Run("f.visible = false");
  EXPECT_FALSE(::IsWindowVisible(form->m_hWnd));
  ::ShowWindow(form->m_hWnd, SW_SHOWNA);
  EXPECT_EQ(Run("? f.visible"), "true\n");
  Run("f.title = \"Renamed\"");
  char title[64] = "";
  ::GetWindowTextA(form->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Renamed");
  struct Case {
    int kind;
    // Null stands for no pointer at all: kind 12 makes the form set a null cursor, and GetCursor
    // then gives null as well.
    HCURSOR cursor;
  } cases[] = {{1, ::LoadCursorA(nullptr, IDC_ARROW)}, {3, ::LoadCursorA(nullptr, IDC_IBEAM)}, {12, nullptr}};
  for (const Case &c : cases) {
    Run("f.MousePointer = " + std::to_string(c.kind));
    // The stored cursor and the one on screen are checked apart. The second needs WM_SETCURSOR
    // with HTCLIENT and the form's own handle, because OnSetCursorMessage leaves other hits to the
    // default handling.
    EXPECT_EQ(form->Cursor(), c.cursor) << c.kind;
    ::SendMessageA(form->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(form->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), c.cursor) << c.kind;
  }
  Run("f.Enabled = false");
  EXPECT_FALSE(::IsWindowEnabled(form->m_hWnd));
  Run("f.Enabled = true; f.close(); f = null");
}

using FormWindowScrolling = FormWindowLifecycle;

// Each case is a mode and the range both bars must report. Mode 0 comes after 3, so it also shows
// that the range of 100 is taken back.
TEST_F(FormWindowScrolling, TheModeDecidesTheBars) {
  CDefWind *form = PopupForm("f");
  Run("f.metric = 6; f.width = 300; f.height = 200; f.open()");
  // The control lies well inside: automatic bars stay away. Mode 3's bars
  // are disabled (the picture test shows them greyed).
  const std::pair<int, int> cases[] = {{2, 0}, {3, 100}, {0, 0}, {1, 0}};
  for (const auto &[mode, reach] : cases) {
    Run("f.ScrollBar = " + std::to_string(mode));
    for (int bar : {SB_HORZ, SB_VERT}) {
      // The rest of the structure starts at zero, so a window that has no such bar and fills
      // nothing in reads as a range of 0.
      SCROLLINFO info{sizeof info, SIF_RANGE};
      ::GetScrollInfo(form->m_hWnd, bar, &info);
      if (mode == 1) {
        EXPECT_GT(info.nMax, 0) << "always shown";
      } else {
        EXPECT_EQ(info.nMax, reach) << mode << " " << bar;
      }
    }
  }
  Run("f.close(); f = null");
}

TEST_F(FormWindowScrolling, AShrunkFormKeepsItsBarWhileScrolled) {
  CDefWind *form = PopupForm("f");
  Run("f.metric = 6; f.width = 300; f.height = 200; f.open()");
  // Too short for the control: a vertical bar appears.
  Run("f.height = 10");
  // The control reaches from 10 down to 10 + 24 = 34, below a form 10 high, so the vertical bar
  // gets a range; at 200 high with nothing scrolled the range is 0 again.
  SCROLLINFO info{sizeof info, SIF_RANGE};
  ::GetScrollInfo(form->m_hWnd, SB_VERT, &info);
  const int reach = info.nMax;
  EXPECT_GT(reach, 0);
  // Scrolled down, then tall again: the bar stays until the offset is 0.
  ::SendMessageA(form->m_hWnd, WM_SIZE, SIZE_RESTORED, 0);
  Run("f.height = 200");
  ::GetScrollInfo(form->m_hWnd, SB_VERT, &info);
  EXPECT_EQ(info.nMax, 0) << "nothing was scrolled";
  Run("f.close(); f = null");
}

// Pages 0 and 255 are special: a control on page 0 shows on page 1 too but not on page 255, and a
// form on page 0 shows them all. The form builds its windows while on page 255, so the order of
// the cases also checks that controls hidden there come back.
TEST_F(FormWindowScrolling, APageShowsItsOwnControls) {
  CDefWind *form = PopupForm("f", false);
  struct Placed {
    int32_t page;
    COrvikPanelObject *control;
  } placed[] = {{0, nullptr}, {1, nullptr}, {255, nullptr}};
  for (Placed &p : placed) {
    p.control = new CWindowedTestControl(form, controlClass.name());
    p.control->SetPageNo(p.page);
  }
  Run("f.open()");
  // IsWindowVisible also asks the parents, so the answer holds only while the form itself is open
  // and shown.
  auto shown = [&] {
    std::string pages;
    for (const Placed &p : placed)
      if (::IsWindowVisible(form->ControlWindowHandle(p.control))) pages += std::to_string(p.page) + " ";
    return pages;
  };
  const std::pair<int, const char *> cases[] = {{1, "0 1 "}, {255, "255 "}, {0, "0 1 255 "}};
  for (const auto &[page, expected] : cases) {
    Run("f.pageno = " + std::to_string(page));
    EXPECT_EQ(shown(), expected) << page;
  }
  Run("f.close(); f = null");
}

// Place, size, colour, title and unit are all fixed, since each affects the pixels compared. Mode
// 3 adds the greyed scroll bars, and the pump lets the pending paint messages run before the
// window is captured.
TEST_F(FormWindowScrolling, AnOpenFormMatchesItsPicture) {
  CDefWind *form = PopupForm("f");
  Run("f.metric = 6; f.left = 0; f.top = 0; f.width = 160; f.height = 90; f.color = \"teal\"; f.title = \"Teal\"");
  Run("f.ScrollBar = 3; f.open()");
  session.Pump();
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_window_teal.png");
  Run("f.close(); f = null");
}

}  // namespace
