// Frames, documents and views: an MDI workspace with two document templates
// whose shared menus swap as their windows are activated, the command route
// and CCmdUI's auto-disable seen in an opened popup, accelerators through
// the frames' translation, the status bar's prompt pane, the progress
// control, scroll views and the templates' strings. Resources come from the
// test library VRCFRAME.DLL (testdata/frames.vrc).
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/mfc/control_bar.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/progress_ctrl.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/scroll_view.h"
#include "platform/mfc/view.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/win_thread.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// A key pressed and released, left in the input queue for whoever takes it
// next (a modal loop, or the test's own pump).
void Press(BYTE key) {
  InjectKey(key, true);
  InjectKey(key, false);
}

// The same numbers identify the menu items, accelerators and prompt strings in the test library,
// so a change here needs the same change in its resources.
constexpr UINT kOpen = 2001, kBold = 2010, kItalic = 2011, kWrap = 2012, kUpper = 2013, kRotate = 2020;

// Which target ran a command, and the WM_MDIACTIVATE each child received.
std::vector<std::string> handled;
// One WM_MDIACTIVATE as one child received it. Windows are kept by title rather than by handle, so
// the expected list can be written out and still be compared after the windows are gone; PrintTo
// makes a mismatch readable.
struct Activation {
  std::string receiver, deactivated, activated;
  bool operator==(const Activation &) const = default;
  friend void PrintTo(const Activation &a, std::ostream *os) {
    *os << "{" << a.receiver << ": " << a.deactivated << " -> " << a.activated << "}";
  }
};
std::vector<Activation> activations;

// A null window gives an empty title, which is how the activation records show that there was no
// window on one side.
std::string Title(HWND hwnd) {
  char text[64] = "";
  if (hwnd) GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// Handles kRotate, which the frame and the application handle too, so a test can see who comes
// first. Its kUpper handler is there to be blocked by the view's update handler.
class TextDoc : public CDocument {
  DECLARE_DYNCREATE(TextDoc)
 protected:
  void OnUpper() { handled.push_back("document"); }
  void OnRotate() { handled.push_back("text document"); }
  DECLARE_MESSAGE_MAP()
};
// Lets a template create the class from its RUNTIME_CLASS record alone, which needs a constructor
// without arguments.
IMPLEMENT_DYNCREATE(TextDoc, CDocument)
BEGIN_MESSAGE_MAP(TextDoc, CDocument)
  ON_COMMAND(kUpper, OnUpper)
  ON_COMMAND(kRotate, OnRotate)
END_MESSAGE_MAP()

// The show-views notices an idle pass gave, in order.
std::vector<BOOL> shownViews;

// Records the notices instead of acting on them, so the vector shows both how often and with which
// value the idle pass called.
class ShownDoc : public COleDocument {
  DECLARE_DYNCREATE(ShownDoc)
 public:
  void OnShowViews(BOOL bVisible) override { shownViews.push_back(bVisible); }
};
IMPLEMENT_DYNCREATE(ShownDoc, COleDocument)

class PictureDoc : public CDocument {
  // Adds nothing to CDocument; it gives the second template a document class of its own.
  DECLARE_DYNCREATE(PictureDoc)
};
IMPLEMENT_DYNCREATE(PictureDoc, CDocument)

class TextView : public CView {
  DECLARE_DYNCREATE(TextView)
 public:
  void OnDraw(CDC *) override {}

 protected:
  void OnBold() { handled.push_back("view"); }
  // There is no command handler for kItalic, so the item is enabled by this handler alone. It also
  // sets the check mark that the popup test looks for.
  void OnUpdateItalic(CCmdUI *pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(1);
  }
  // The view is asked before the document, so this disables the item although TextDoc has a
  // handler for the command.
  void OnUpdateUpper(CCmdUI *pCmdUI) { pCmdUI->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TextView, CView)
BEGIN_MESSAGE_MAP(TextView, CView)
  ON_COMMAND(kBold, OnBold)
  ON_UPDATE_COMMAND_UI(kItalic, OnUpdateItalic)
  ON_UPDATE_COMMAND_UI(kUpper, OnUpdateUpper)
END_MESSAGE_MAP()

class PictureView : public CScrollView {
  DECLARE_DYNCREATE(PictureView)
 public:
  void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(PictureView, CScrollView)

class TracedChild : public CMDIChildWnd {
  // The child frame of both templates, so one list holds the activations of text and picture
  // windows in the order they came.
  DECLARE_DYNCREATE(TracedChild)
 protected:
  // wParam is the window losing the activation and lParam the one gaining it; either may be null.
  // The titles are taken before the base handler runs, and the call to it must stay because the
  // base class does its own activation work there.
  LRESULT OnTracedActivate(WPARAM wParam, LPARAM lParam) {
    activations.push_back({Title(m_hWnd), Title(reinterpret_cast<HWND>(wParam)), Title(reinterpret_cast<HWND>(lParam))});
    return OnMDIActivate(wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TracedChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(TracedChild, CMDIChildWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnTracedActivate)
END_MESSAGE_MAP()

class Workspace : public CMDIFrameWnd {
  DECLARE_DYNCREATE(Workspace)
 public:
  CStatusBar m_wndStatusBar;

 protected:
  // The base class goes first so that the frame is set up before the bar is added to it. Returning
  // -1 makes the window's creation fail, so a missing status bar ends LoadFrame and the fixture's
  // ASSERT stops the test.
  int OnCreate(LPCREATESTRUCTA lpcs) {
    if (CMDIFrameWnd::OnCreate(lpcs) == -1 || !m_wndStatusBar.Create(this)) return -1;
    // The separator is pane 0, which takes the prompts and the idle text; the Caps Lock and Num
    // Lock indicators are panes 1 and 2.
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    m_wndStatusBar.SetIndicators(indicators, 3);
    // The bar came after the base class had done its part, so the layout is worked out again to
    // give it its strip and end the MDI client above it.
    RecalcLayout();
    return 0;
  }
  // Reached only when no document takes kRotate first; the application's handler for the same
  // command comes after this one.
  void OnRotate() { handled.push_back("frame"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(Workspace, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(Workspace, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kRotate, OnRotate)
END_MESSAGE_MAP()

// Frames and views that refuse their windows, counting their live objects so
// a test sees that each failed creation took its object with it.
int refusingObjects = 0;

// Answers -1 to WM_CREATE, which makes the window's creation fail after the C++ object exists. The
// counter then shows whether that object was deleted.
class RefusingChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(RefusingChild)
 public:
  RefusingChild() { ++refusingObjects; }
  ~RefusingChild() override { --refusingObjects; }

 protected:
  int OnCreate(LPCREATESTRUCTA) { return -1; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RefusingChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(RefusingChild, CMDIChildWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CountedChild : public CMDIChildWnd {
  // Counts like RefusingChild but does not refuse its window. It serves the cases in which
  // something else makes the creation fail.
  DECLARE_DYNCREATE(CountedChild)
 public:
  CountedChild() { ++refusingObjects; }
  ~CountedChild() override { --refusingObjects; }
};
IMPLEMENT_DYNCREATE(CountedChild, CMDIChildWnd)

class RefusingView : public CView {
  // Refuses its window while its frame already has one, so the failure has to undo the frame as
  // well as the view.
  DECLARE_DYNCREATE(RefusingView)
 public:
  RefusingView() { ++refusingObjects; }
  ~RefusingView() override { --refusingObjects; }
  void OnDraw(CDC *) override {}

 protected:
  int OnCreate(LPCREATESTRUCTA) { return -1; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RefusingView, CView)
BEGIN_MESSAGE_MAP(RefusingView, CView)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class WorkspaceApp : public CWinApp {
 protected:
  // The application is the last stop of the command route, and kOpen has no other handler in these
  // classes.
  void OnOpen() { handled.push_back("application"); }
  void OnRotate() { handled.push_back("application"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WorkspaceApp, CWinApp)
  ON_COMMAND(kOpen, OnOpen)
  ON_COMMAND(kRotate, OnRotate)
END_MESSAGE_MAP()

class FrameTest : public ::testing::Test {
 protected:
  // The order matters: a template keeps the resource handle that is current when it is made, and
  // LoadFrame reads its menu and strings from the current one. The test library must therefore be
  // set before either.
  void SetUp() override {
    handled.clear();
    activations.clear();
    library = LoadLibraryA("VRCFRAME");
    ASSERT_NE(library, nullptr);
    previous = AfxGetResourceHandle();
    AfxSetResourceHandle(library);
    // The numbers 101 and 102 select each template's menu, accelerators and document strings in
    // the library; 100 below is the frame's own set.
    texts = new CMultiDocTemplate(101, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TracedChild), RUNTIME_CLASS(TextView));
    pictures =
        new CMultiDocTemplate(102, RUNTIME_CLASS(PictureDoc), RUNTIME_CLASS(TracedChild), RUNTIME_CLASS(PictureView));
    frame = new Workspace;
    ASSERT_TRUE(frame->LoadFrame(100, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    session.Pump();
  }
  // The frame goes first because its windows still use the templates' shared menus. The templates
  // are deleted by hand, while the frame is only destroyed. The earlier resource handle is put
  // back last.
  void TearDown() override {
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    session.Pump();
    delete texts;
    delete pictures;
    AfxSetResourceHandle(previous);
  }

  // Dispatches what is queued as the application's loop would: the frames'
  // translation first.
  void Run() {
    MSG msg;
    // Takes messages without waiting, so the loop ends when the queue is empty. A message that
    // PreTranslateMessage has used, such as an accelerator key, must not be dispatched as well.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (app.PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  CMDIChildWnd *Active() { return frame->MDIGetActive(); }

  WindowTestSession session;
  WorkspaceApp app;
  HMODULE library = nullptr;
  HINSTANCE previous = nullptr;
  // Owned by the fixture and deleted in TearDown.
  CMultiDocTemplate *texts = nullptr, *pictures = nullptr;
  Workspace *frame = nullptr;
};

TEST_F(FrameTest, TwoTemplatesSwapTheirSharedMenusAndTraceActivationPairs) {
  // Kept to compare at the end, when the last document window has closed and this menu must be
  // back.
  HMENU own = frame->m_hMenuDefault;
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetMenu(*frame), own);
  // A shared menu comes from the resources its template was made with, even
  // when another library's are current by the time it is first wanted, and
  // is loaded once.
  AfxSetResourceHandle(nullptr);
  HMENU textMenu = texts->SharedMenu();
  AfxSetResourceHandle(library);
  ASSERT_NE(textMenu, nullptr);
  EXPECT_GT(GetMenuItemCount(textMenu), 0);
  EXPECT_EQ(texts->SharedMenu(), textMenu);

  CDocument *text = texts->OpenDocumentFile(nullptr);
  ASSERT_NE(text, nullptr);
  // The title is the document name from the template's string followed by the number 1 for its
  // first new document.
  EXPECT_EQ(text->GetTitle(), CString("Text1"));
  CMDIChildWnd *textWindow = Active();
  ASSERT_NE(textWindow, nullptr);
  EXPECT_EQ(Title(*textWindow), "Text1");
  EXPECT_EQ(GetMenu(*frame), texts->SharedMenu());

  CDocument *picture = pictures->OpenDocumentFile(nullptr);
  ASSERT_NE(picture, nullptr);
  CMDIChildWnd *pictureWindow = Active();
  // Opening the second window activates it, which brings in the menu of the other template.
  EXPECT_EQ(GetMenu(*frame), pictures->SharedMenu());

  frame->MDIActivate(textWindow);
  EXPECT_EQ(GetMenu(*frame), texts->SharedMenu());
  // The window menu of the shown menu lists both windows, the active one
  // checked.
  HMENU windowMenu = CMDIFrameWnd::GetWindowMenuPopup(texts->SharedMenu());
  // Two of the four items are there before the list of windows, so position 2 is the first window
  // and position 3 the second.
  ASSERT_EQ(GetMenuItemCount(windowMenu), 4);
  char name[32];
  GetMenuStringA(windowMenu, 2, name, sizeof name, MF_BYPOSITION);
  EXPECT_STREQ(name, "&1 Text1");
  EXPECT_EQ(GetMenuState(windowMenu, 2, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));

  // Closing the active window hands over to the other; closing the last
  // one shows the frame's own menu again.
  text->OnCloseDocument();
  EXPECT_EQ(Active(), pictureWindow);
  EXPECT_EQ(GetMenu(*frame), pictures->SharedMenu());
  picture->OnCloseDocument();
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(GetMenu(*frame), own);
  EXPECT_TRUE(IsMenu(texts->SharedMenu())) << "a shared menu belongs to its template";

  // A change between two windows gives two entries with the same pair, first from the window that
  // loses and then from the one that gains. The first opening and the last closing have one side
  // only and give one entry each: 1 + 2 + 2 + 2 + 1 makes the 8 entries.
  std::vector<Activation> expected{
      {"Text1", "", "Text1"},             // the first window opens
      {"Text1", "Text1", "Picture1"},     // the second takes over
      {"Picture1", "Text1", "Picture1"},
      {"Picture1", "Picture1", "Text1"},  // activated again by the frame
      {"Text1", "Picture1", "Text1"},
      {"Text1", "Text1", "Picture1"},     // the text window closes
      {"Picture1", "Text1", "Picture1"},
      {"Picture1", "Picture1", ""},       // the last window closes
  };
  EXPECT_EQ(activations, expected);
}

TEST_F(FrameTest, AnOpenedPopupShowsHandledItemsEnabledUpdatedItemsCheckedAndTheRestGreyed) {
  ASSERT_NE(texts->OpenDocumentFile(nullptr), nullptr);
  session.Pump();
  HMENU popup = GetSubMenu(texts->SharedMenu(), 1);  // &Text
  // What each item should look like in the open popup; the same struct holds what was seen.
  struct Row {
    UINT id;
    bool greyed, checked;
  } rows[] = {
      {kBold, false, false},   // the view has a command handler
      {kItalic, false, true},  // an update handler checks it
      {kWrap, true, false},    // nothing handles it
      {kUpper, true, false},   // the document handles it, but the view's update disables it
  };
  std::vector<Row> seen;
  // Runs while the popup is open, after the frame has updated its items, so the states are those a
  // user would see. The two Escapes close the popup and then leave the menu bar; without them the
  // menu loop would not end and Run would not return.
  session.OnModal([&](HWND) {
    for (const Row &r : rows) {
      const UINT state = GetMenuState(popup, r.id, MF_BYCOMMAND);
      seen.push_back({r.id, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
    }
    for (BYTE key : {VK_ESCAPE, VK_ESCAPE}) Press(key);
  });
  // Alt with T opens the popup through the underlined letter of &Text. The keys only wait in the
  // input queue until Run fetches them.
  InjectKey(VK_MENU, true);
  Press('T');
  InjectKey(VK_MENU, false);
  Run();
  // Stops here if the popup never opened, since seen would then be empty and prove nothing.
  ASSERT_EQ(seen.size(), std::size(rows));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(seen[i].greyed, rows[i].greyed);
    EXPECT_EQ(seen[i].checked, rows[i].checked);
  }

  // Without auto-disable nothing is greyed for want of a handler.
  frame->m_bAutoMenuEnable = FALSE;
  // The earlier pass has left the item grey, so it is enabled by hand first. The update that
  // follows must then leave it alone.
  EnableMenuItem(popup, kWrap, MF_ENABLED);
  // Sent directly, without opening the menu: the low word is the popup's position, 1, and FALSE
  // says that it is not the window menu.
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(1, FALSE));
  EXPECT_EQ(GetMenuState(popup, kWrap, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(FrameTest, CommandsGoToTheViewDocumentFrameAndApplicationInThatOrder) {
  ASSERT_NE(texts->OpenDocumentFile(nullptr), nullptr);
  // kRotate shows the order best: the document, the frame and the application all handle it, and
  // only the first of them may run.
  struct Case {
    UINT id;
    std::vector<std::string> ran;
  } cases[] = {
      {kBold, {"view"}},
      {kRotate, {"text document"}},  // the document comes before the frame and the application
      {kOpen, {"application"}},
      {kUpper, {}},  // its item is disabled, so the command does not run
      {kWrap, {}},
  };
  for (const Case &c : cases) {
    handled.clear();
    // Sent straight to the frame as a menu command, so neither a menu nor an accelerator is
    // involved. SendMessage returns after the handlers have run, and handled can be read at once.
    frame->SendMessage(WM_COMMAND, c.id);
    EXPECT_EQ(handled, c.ran) << c.id;
  }
  // Without a document window the frame is next.
  Active()->MDIDestroy();
  handled.clear();
  // With the child gone neither a view nor a document is on the route, so the frame's handler
  // runs, still ahead of the application's.
  frame->SendMessage(WM_COMMAND, kRotate);
  EXPECT_EQ(handled, std::vector<std::string>{"frame"});
}

// Ctrl+B is in the template's accelerator table, not in the frame's. It must go through Run,
// because an accelerator becomes a command in PreTranslateMessage; plain dispatching would deliver
// the key and run no command.
TEST_F(FrameTest, TheTemplatesAcceleratorsReachTheActiveView) {
  ASSERT_NE(texts->OpenDocumentFile(nullptr), nullptr);
  session.Pump();
  InjectKey(VK_CONTROL, true);
  Press('B');
  InjectKey(VK_CONTROL, false);
  Run();
  EXPECT_EQ(handled, std::vector<std::string>{"view"});
}

TEST_F(FrameTest, AKeyInAWindowTheFrameOwnsReachesTheFramesAcceleratorsOnlyWhileTheFrameIsEnabled) {
  ASSERT_NE(texts->OpenDocumentFile(nullptr), nullptr);
  session.Pump();
  // The frame's own table takes the keys of the document window's.
  std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(Active()->m_hAccelShared, nullptr, 0)));
  ASSERT_FALSE(keys.empty());
  CopyAcceleratorTableA(Active()->m_hAccelShared, keys.data(), static_cast<int>(keys.size()));
  // The frame gets a copy under a handle of its own, so the test can destroy it without touching
  // the child's shared table.
  frame->m_hAccelTable = CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
  CWnd owned;
  // A popup window owned by the frame, not a child of it. A key typed there can reach the frame's
  // accelerators only through the owner.
  ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, frame->GetSafeHwnd(),
                             nullptr));
  // A modal window disables its owner. The second round does the same by hand and expects the key
  // to run no command.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "frame enabled" : "frame disabled, as under a modal window");
    handled.clear();
    frame->EnableWindow(enabled);
    ::SetFocus(owned.GetSafeHwnd());
    // Clears the messages that enabling and focusing have caused, so Run starts with the key
    // events.
    session.Pump();
    InjectKey(VK_CONTROL, true);
    Press('B');
    InjectKey(VK_CONTROL, false);
    Run();
    EXPECT_EQ(handled, enabled ? std::vector<std::string>{"view"} : std::vector<std::string>{});
  }
  // The frame is enabled again before the popup goes, and the handle is cleared after its table is
  // destroyed so that no later key is translated with it.
  frame->EnableWindow(TRUE);
  owned.DestroyWindow();
  DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = nullptr;
  session.Pump();
}

TEST_F(FrameTest, AMenuPromptShowsInPaneZeroAndTheIdleTextComesBack) {
  CStatusBar &bar = frame->m_wndStatusBar;
  // With a command id in wParam the prompt comes from the string resource of that number; with 0
  // the text itself is passed in lParam.
  frame->SendMessage(WM_SETMESSAGESTRING, kOpen);
  EXPECT_EQ(bar.GetPaneText(0), CString("Opens a file"));
  frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Reading the table"));
  EXPECT_EQ(bar.GetPaneText(0), CString("Reading the table"));

  // Through the menu: the selected item's prompt while the menu is open,
  // the idle text after.
  CString during;
  // Reads the pane from inside the menu loop, since the prompt is gone by the time Run returns.
  // The two Escapes then end the loop.
  session.OnModal([&](HWND) {
    during = bar.GetPaneText(0);
    for (BYTE key : {VK_ESCAPE, VK_ESCAPE}) Press(key);
  });
  // Alt pressed and released alone selects the first item of the menu bar, and the down arrow
  // opens it.
  Press(VK_MENU);
  Press(VK_DOWN);  // File opens on Open
  Run();
  EXPECT_EQ(during, CString("Opens a file"));
  EXPECT_EQ(bar.GetPaneText(0), CString("Ready"));
  char control[32];
  // Asks the control itself as well, so a text that only the bar object had recorded would be
  // noticed.
  SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(control));
  EXPECT_STREQ(control, "Ready");
}

TEST_F(FrameTest, TheStatusBarSitsAtTheBottomWithItsPanesAndIndicatorsUpdateAtIdle) {
  CStatusBar &bar = frame->m_wndStatusBar;
  RECT client, strip;
  GetClientRect(*frame, &client);
  GetWindowRect(bar, &strip);
  // The bar's rectangle is in screen coordinates and has to be converted before it can be compared
  // with the frame's client area.
  POINT corner{strip.left, strip.top};
  ScreenToClient(*frame, &corner);
  EXPECT_EQ(corner.y + (strip.bottom - strip.top), client.bottom);
  EXPECT_EQ(strip.right - strip.left, client.right);
  RECT mdi;
  GetWindowRect(frame->m_hWndMDIClient, &mdi);
  EXPECT_EQ(mdi.bottom, strip.top) << "the MDI client ends where the bar starts";

  int edges[8];
  // The control answers with its number of parts, 3 for the three indicators given in
  // Workspace::OnCreate. The edges are right-hand coordinates and so must grow from pane to pane.
  ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 3);
  EXPECT_LT(edges[0], edges[1]);
  EXPECT_EQ(bar.GetPaneText(1), CString("CAP"));

  // The key indicators follow the toggle state at idle time.
  BYTE keys[256] = {};
  // The low bit of a key's state is its toggle, so 0x01 means that Caps Lock is on without being
  // held down. Num Lock stays 0, which is why pane 1 is enabled and pane 2 disabled.
  keys[VK_CAPITAL] = 0x01;
  SetKeyboardState(keys);
  // Sent by hand in place of an idle pass, which would send the same message.
  frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(bar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
  EXPECT_NE(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);
  char text[16];
  SendMessageA(bar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "") << "a disabled pane shows no text";
  // Switches the toggle off again so that it does not outlast the test.
  keys[VK_CAPITAL] = 0;
  SetKeyboardState(keys);
}

TEST_F(FrameTest, TheFramesBottomEdgeWithThreePanesLooksAsPinned) {
  // The picture is compared with a stored one, so the size, the text and both toggles are set to
  // fixed values first.
  frame->MoveWindow(0, 0, 400, 200);
  frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Ready"));
  BYTE keys[256] = {};
  keys[VK_CAPITAL] = 0x01;
  keys[VK_NUMLOCK] = 0x01;
  SetKeyboardState(keys);
  frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  // The panes have already taken over the toggles, which can be cleared before the picture is
  // taken. The temporary array lives until the end of this statement, long enough for the call.
  SetKeyboardState(std::array<BYTE, 256>{}.data());
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(frame->m_wndStatusBar);
  ExpectGolden(*picture, "platform/mfc/testdata/status_bar_three_panes.png", {.channel = 48, .pixels = 0.005});
}

TEST_F(FrameTest, TheProgressControlKeepsItsPositionInItsRange) {
  CStatusBar &bar = frame->m_wndStatusBar;
  RECT pane;
  bar.GetItemRect(0, &pane);
  pane.left += 100;
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, pane, &bar, UINT(-1)));
  // The answer is the range before the change, packed into two words: 0 to 100 is the control's
  // default. The upper end of 50000 does not fit a signed 16-bit word, so the control has to read
  // it as unsigned.
  EXPECT_EQ(progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 50000)), MAKELONG(0, 100));
  int low = -1, high = -1;
  progress.GetRange(low, high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 50000));
  // Each step starts from the position the one before it left, so their order must stay. The
  // answer is the old value of whatever the call changes: position, step size or range.
  struct Step {
    const char *what;
    LRESULT (*call)(CProgressCtrl &);
    LRESULT answer;
    int position;
  } steps[] = {
      {"set", [](CProgressCtrl &p) -> LRESULT { return p.SetPos(12345); }, 0, 12345},
      {"past the end is the end", [](CProgressCtrl &p) -> LRESULT { return p.SetPos(70000); }, 12345, 50000},
      {"offset", [](CProgressCtrl &p) -> LRESULT { return p.OffsetPos(-10000); }, 50000, 40000},
      {"step size", [](CProgressCtrl &p) -> LRESULT { return p.SetStep(100); }, 10, 40000},
      {"step", [](CProgressCtrl &p) -> LRESULT { return p.StepIt(); }, 40000, 40100},
      {"a smaller range pulls the position in",
       [](CProgressCtrl &p) -> LRESULT { return p.SendMessage(PBM_SETRANGE32, 0, 1000); }, MAKELONG(0, 50000), 1000},
      {"stepping past the end starts again", [](CProgressCtrl &p) -> LRESULT { return p.StepIt(); }, 1000, 100},
  };
  for (const Step &s : steps) {
    // The call has to come before GetPos, which reads the position it left behind.
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.call(progress), s.answer);
    EXPECT_EQ(progress.GetPos(), s.position);
  }
  // Destroyed here, while the object is still alive and its parent, the status bar, still exists.
  progress.DestroyWindow();
}

TEST_F(FrameTest, AScrollViewScrollsItsDocumentAndMovesTheViewportOrigin) {
  ASSERT_NE(pictures->OpenDocumentFile(nullptr), nullptr);
  auto *view = dynamic_cast<PictureView *>(Active()->GetActiveView());
  ASSERT_NE(view, nullptr);
  // A small window over a document of 1000 by 2000 pixels leaves room to scroll both ways.
  view->MoveWindow(0, 0, 200, 100);
  view->SetScrollSizes(MM_TEXT, CSize(1000, 2000));
  view->ScrollToPosition(CPoint(50, 300));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(50, 300));
  view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  // A tenth of 2000 is 200, so one page takes the position from 300 to 500.
  EXPECT_EQ(view->GetScrollPosition(), CPoint(50, 500));  // a page is a tenth of the total
  view->SendMessage(WM_VSCROLL, SB_BOTTOM);
  RECT client;
  view->GetClientRect(&client);
  // The client height is read rather than assumed to be 100, because a scroll bar or border takes
  // part of the window.
  const LONG last = 2000 - client.bottom;
  EXPECT_EQ(view->GetScrollPosition().y, last) << "the last page fills the window";
  CClientDC dc(view);
  view->OnPrepareDC(&dc);
  POINT origin{0, 0};
  GetViewportOrgEx(dc.GetSafeHdc(), &origin);
  // The origin is the scroll position negated, so the document point at that position is drawn in
  // the client area's corner. The x value is still 50 because only the vertical bar was moved.
  EXPECT_EQ(origin.x, -50);
  EXPECT_EQ(origin.y, -last);

  // An inch of twips is 96 pixels of scrolling.
  view->SetScrollSizes(MM_TWIPS, CSize(1440 * 4, 1440 * 2));
  int mode;
  SIZE total, page, line;
  // An inch holds 1440 twips, so the document is 4 by 2 inches, and at 96 pixels an inch that
  // makes 384 by 192.
  view->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_TWIPS);
  EXPECT_EQ(std::make_pair(total.cx, total.cy), std::make_pair(LONG(384), LONG(192)));
}

TEST_F(FrameTest, TemplatesAnswerThePartsOfTheirString) {
  // One row for each part asked for, with the text expected; an empty text stands for a part that
  // the string leaves blank.
  struct Row {
    CDocTemplate::DocStringIndex index;
    const char *text;
  } rows[] = {{CDocTemplate::windowTitle, ""},
              {CDocTemplate::docName, "Text"},
              {CDocTemplate::fileNewName, "Text"},
              {CDocTemplate::filterName, "Text files (*.txt)"},
              {CDocTemplate::filterExt, ".txt"},
              {CDocTemplate::regFileTypeId, ""}};
  for (const Row &r : rows) {
    CString text;
    // A blank part answers FALSE and still leaves an empty string in text, so the two checks hold
    // for each row.
    EXPECT_EQ(texts->GetDocString(text, r.index), *r.text != '\0') << r.index;
    EXPECT_EQ(text, CString(r.text)) << r.index;
  }
  // A path the document cannot read opens nothing and leaves nothing open.
  EXPECT_EQ(texts->OpenDocumentFile("/tmp/none.txt"), nullptr);
  session.Pump();
  // Neither the child window nor the document that were made for the attempt may remain.
  EXPECT_EQ(Active(), nullptr);
  EXPECT_TRUE(texts->GetDocuments().empty());
}

TEST_F(FrameTest, AMaximisedChildFillsTheClientAreaWithItsOwnClientArea) {
  ASSERT_NE(texts->OpenDocumentFile(nullptr), nullptr);
  session.Pump();
  CMDIChildWnd *child = Active();
  ASSERT_NE(child, nullptr);
  frame->MDIMaximize(child);
  session.Pump();
  BOOL maximised = FALSE;
  // The current child is of no interest here; the call is made for the flag it fills in.
  frame->MDIGetActive(&maximised);
  EXPECT_TRUE(maximised);
  // Its caption and frame lie outside the MDI client: the client areas match.
  RECT area, inside;
  ::GetClientRect(frame->m_hWndMDIClient, &area);
  child->GetClientRect(&inside);
  EXPECT_EQ(inside.right, area.right);
  EXPECT_EQ(inside.bottom, area.bottom);
  // The child's client corner, mapped into the MDI client, must land on (0, 0). Equal sizes alone
  // would not show a shifted window.
  POINT corner{0, 0};
  ::MapWindowPoints(child->GetSafeHwnd(), frame->m_hWndMDIClient, &corner, 1);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
}

}  // namespace

// A frame or view that cannot have its window deletes itself, whether its
// window was refused or never came; the template reads nothing of it after,
// and the document it was made for goes too.
TEST_F(FrameTest, AFrameOrViewWhoseWindowFailsIsGoneAndTheDocumentWithIt) {
  struct Case {
    const char *what;
    CRuntimeClass *frameClass, *viewClass;
    bool withoutMainFrame;
  };
  // The failures come at different depths: the child frame gets no window, the frame has one but
  // its view does not, and the frame finds no main window to be created in.
  const Case cases[] = {
      {"child frame refusing WM_CREATE", RUNTIME_CLASS(RefusingChild), RUNTIME_CLASS(TextView), false},
      {"view refusing WM_CREATE", RUNTIME_CLASS(CountedChild), RUNTIME_CLASS(RefusingView), false},
      {"child frame without an MDI frame", RUNTIME_CLASS(CountedChild), RUNTIME_CLASS(TextView), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Built on the text template's resources, so only the classes differ from a template that
    // works.
    CMultiDocTemplate failing(101, RUNTIME_CLASS(TextDoc), c.frameClass, c.viewClass);
    if (c.withoutMainFrame) app.m_pMainWnd = nullptr;
    EXPECT_EQ(failing.OpenDocumentFile(nullptr), nullptr);
    // Put back at once, since the checks below and the teardown use the main frame again.
    app.m_pMainWnd = frame;
    // Zero means that both the frame and the view counted in this case were deleted; a leftover
    // object would also spoil the count of the next case.
    EXPECT_EQ(refusingObjects, 0);
    EXPECT_TRUE(failing.GetDocuments().empty());
    EXPECT_EQ(Active(), nullptr);
  }
}

TEST_F(FrameTest, TheIdlePassTellsADocumentWhenItsViewsShowOrHide) {
  CMultiDocTemplate shown(101, RUNTIME_CLASS(ShownDoc), RUNTIME_CLASS(TracedChild), RUNTIME_CLASS(TextView));
  // SetUp does not clear this list, so the test does it before the first notice can arrive.
  shownViews.clear();
  auto *document = dynamic_cast<ShownDoc *>(shown.OpenDocumentFile(nullptr));
  ASSERT_NE(document, nullptr);
  CMDIChildWnd *window = Active();
  session.Pump();
  using Notices = std::vector<BOOL>;
  // The notice comes from the idle pass and not from showing the window, so each change below is
  // followed by an OnIdle call.
  app.OnIdle(0);
  EXPECT_EQ(shownViews, Notices{TRUE});
  app.OnIdle(0);
  app.OnIdle(1);
  EXPECT_EQ(shownViews, Notices{TRUE}) << "told only when the answer changes";
  // Hiding the frame hides the view in it, which is enough to change the answer to FALSE.
  window->ShowWindow(SW_HIDE);
  app.OnIdle(0);
  EXPECT_EQ(shownViews, (Notices{TRUE, FALSE}));
  EXPECT_FALSE(document->ViewsShown());

  // A view outside any frame counts for none, shown or not.
  CWnd holder;
  ASSERT_TRUE(holder.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
  // The context ties the new view to the document, so the document has two views: one in a hidden
  // frame and one in a plain visible window.
  CCreateContext context;
  context.m_pCurrentDoc = document;
  auto *loose = new TextView;
  ASSERT_TRUE(loose->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 30}, &holder, 1, &context));
  // The check below rests on this: the view has the plain window as its parent and no frame above
  // it.
  ASSERT_EQ(loose->GetParentFrame(), nullptr);
  app.OnIdle(0);
  // Still the same two notices, although the loose view is visible. If it counted, a TRUE would
  // have been added here.
  EXPECT_EQ(shownViews, (Notices{TRUE, FALSE}));
  window->ShowWindow(SW_SHOW);
  app.OnIdle(0);
  EXPECT_EQ(shownViews, (Notices{TRUE, FALSE, TRUE}));
  // Takes the loose view's window down with it before the document is closed.
  holder.DestroyWindow();
  document->OnCloseDocument();
  app.OnIdle(0);  // the closed document is no longer walked
  EXPECT_EQ(shownViews, (Notices{TRUE, FALSE, TRUE}));
  session.Pump();
}
