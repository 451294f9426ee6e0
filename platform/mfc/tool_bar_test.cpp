// A frame's tool bar: docked, moved to another side, floated and docked
// again, with the frame's layout after each step; its buttons updated at
// idle time, clicked, and their tips from the command strings.
#include "platform/mfc/tool_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/dock_bar.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/win_thread.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

namespace {

constexpr UINT kOpen = 2001, kBold = 2010, kItalic = 2011;

std::vector<std::string> ran;

class ToolFrame : public CFrameWnd {
 public:
  BOOL bold = TRUE;

 protected:
  void OnOpen() { ran.push_back("open"); }
  void OnBold() { ran.push_back("bold"); }
  void OnUpdateBold(CCmdUI *pCmdUI) { pCmdUI->SetCheck(bold); }
  void OnUpdateItalic(CCmdUI *pCmdUI) { pCmdUI->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ToolFrame, CFrameWnd)
  ON_COMMAND(kOpen, OnOpen)
  ON_COMMAND(kBold, OnBold)
  ON_UPDATE_COMMAND_UI(kBold, OnUpdateBold)
  ON_UPDATE_COMMAND_UI(kItalic, OnUpdateItalic)
END_MESSAGE_MAP()

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ran.clear();
    library_ = LoadLibraryA("VRCFRAME");
    ASSERT_NE(library_, nullptr);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(library_);
    frame_ = new ToolFrame;
    ASSERT_TRUE(frame_->LoadFrame(100, WS_OVERLAPPEDWINDOW));
    frame_->MoveWindow(0, 0, 640, 480);
    ASSERT_TRUE(pane_.Create(AfxDefaultWndClass(), nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame_,
                             AFX_IDW_PANE_FIRST));
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(bar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC));
    const UINT buttons[] = {kOpen, ID_SEPARATOR, kBold, kItalic};
    ASSERT_TRUE(bar_.SetButtons(buttons, 4));
    bar_.SetSizes(CSize(23, 21), CSize(16, 15));
    ASSERT_TRUE(bar_.LoadBitmap(1000));
    bar_.SetWindowText("Standard");
    bar_.EnableDocking(CBRS_ALIGN_ANY);
    frame_->ShowWindow(SW_SHOW);
    session_.Pump();
    frame_->GetClientRect(&client_);
  }
  void TearDown() override {
    frame_->DestroyWindow();
    session_.Pump();
    AfxSetResourceHandle(previous_);
  }

  // A window's rectangle in the frame's client coordinates.
  CRect InFrame(HWND hwnd) {
    CRect r;
    ::GetWindowRect(hwnd, &r);
    frame_->ScreenToClient(&r);
    return r;
  }

  WindowTestSession session_;
  HINSTANCE library_ = nullptr, previous_ = nullptr;
  ToolFrame *frame_ = nullptr;
  CWnd pane_;
  CToolBar bar_;
  CRect client_;
};

TEST_F(ToolBarTest, DockedAtTheTopMovedToTheLeftFloatedAndDockedAgainTheLayoutFollows) {
  const LONG W = client_.Width(), H = client_.Height();
  struct Step {
    const char *what;
    std::function<void()> act;
    CRect bar;   // in the frame's client coordinates
    CRect pane;
    BOOL floating;
    DWORD align;
  };
  // Buttons 23 x 21, the separator 8; 2 pixels above and below the buttons.
  const Step steps[] = {
      {"docked at the top", [&] { frame_->DockControlBar(&bar_); }, CRect(0, 0, 77, 25), CRect(0, 25, W, H), FALSE,
       CBRS_ALIGN_TOP},
      {"moved to the left dock bar",
       [&] { frame_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_LEFT); }, CRect(0, 0, 23, 88), CRect(23, 0, W, H), FALSE,
       CBRS_ALIGN_LEFT},
      {"floated", [&] { frame_->FloatControlBar(&bar_, CPoint(300, 200)); }, CRect(), CRect(0, 0, W, H), TRUE,
       CBRS_ALIGN_TOP},
      {"docked at the bottom where it was asked",
       [&] {
         CRect want(40, 0, 117, 25);
         frame_->ClientToScreen(&want);
         want.OffsetRect(0, H - 25);
         frame_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_BOTTOM, &want);
       },
       CRect(40, H - 25, 117, H), CRect(0, 0, W, H - 25), FALSE, CBRS_ALIGN_BOTTOM},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    session_.Pump();
    EXPECT_EQ(bar_.IsFloating(), step.floating);
    EXPECT_EQ(bar_.GetBarStyle() & CBRS_ALIGN_ANY, step.align);
    const CRect pane = InFrame(pane_.GetSafeHwnd());
    EXPECT_EQ(pane, step.pane) << pane.left << "," << pane.top << "," << pane.right << "," << pane.bottom;
    const CRect bar = InFrame(bar_.GetSafeHwnd());
    if (!step.floating) {
      EXPECT_EQ(bar, step.bar) << bar.left << "," << bar.top << "," << bar.right << "," << bar.bottom;
      continue;
    }
    // Floating: the bar lies in a tool window whose corner is the point asked.
    CWnd *floatingFrame = bar_.GetParent()->GetParent();
    ASSERT_NE(floatingFrame, nullptr);
    CRect outer;
    floatingFrame->GetWindowRect(&outer);
    EXPECT_EQ(outer.TopLeft(), CPoint(300, 200));
    EXPECT_TRUE(::GetWindowLongPtrA(floatingFrame->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    CString title;
    floatingFrame->GetWindowText(title);
    EXPECT_STREQ(title, "Standard");
    EXPECT_EQ(bar.Size(), CSize(77, 25));
    EXPECT_TRUE(floatingFrame->GetStyle() & WS_VISIBLE);
  }
}

// A person drags the docked bar by a place off its buttons (its separator):
// dropped over the frame's client area it floats there, dropped along its
// own dock bar it stays docked where it was dropped, and Esc or a press on a
// button drags nothing.
TEST_F(ToolBarTest, ABarDraggedOffItsDockBarFloatsAndAlongItStaysDocked) {
  struct Case {
    const char *what;
    POINT from;           // in the bar's client coordinates
    POINT by;             // the pointer's way
    bool escape;
    BOOL floating;
    CRect docked;         // in the frame's client coordinates, when docked
  } cases[] = {
      {"off the dock bar", {27, 12}, {150, 160}, false, TRUE, CRect()},
      {"along the dock bar", {27, 12}, {40, 2}, false, FALSE, CRect(40, 0, 117, 25)},
      {"cancelled with Esc", {27, 12}, {150, 160}, true, FALSE, CRect(0, 0, 77, 25)},
      {"pressed on a button", {10, 12}, {150, 160}, false, FALSE, CRect(0, 0, 77, 25)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    frame_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_TOP);
    session_.Advance(1000);  // no double click with the last case's press
    CPoint start(c.from.x, c.from.y);
    bar_.ClientToScreen(&start);
    const CPoint drop(start.x + c.by.x, start.y + c.by.y);
    CRect before;
    bar_.GetWindowRect(&before);
    InjectMouseButton(VK_LBUTTON, true, start);
    InjectMouseMove(CPoint(start.x + c.by.x / 2, start.y + c.by.y / 2));
    if (c.escape) {
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
    }
    InjectMouseMove(drop);
    InjectMouseButton(VK_LBUTTON, false, drop);
    session_.Pump();
    EXPECT_EQ(bar_.IsFloating(), c.floating);
    EXPECT_EQ(::GetCapture(), nullptr);
    if (c.floating) {
      // The bar's corner went where the pointer took it.
      CRect after;
      bar_.GetWindowRect(&after);
      CWnd *floatingFrame = bar_.GetParent()->GetParent();
      ASSERT_NE(floatingFrame, nullptr);
      CRect outer;
      floatingFrame->GetWindowRect(&outer);
      EXPECT_EQ(outer.TopLeft(), CPoint(before.left + c.by.x, before.top + c.by.y));
    } else {
      const CRect bar = InFrame(bar_.GetSafeHwnd());
      EXPECT_EQ(bar, c.docked) << bar.left << "," << bar.top << "," << bar.right << "," << bar.bottom;
    }
  }
  // The press on a button was the button's, released away from it: no command.
  EXPECT_TRUE(ran.empty());
}

// A side with no bar yet takes one dropped along its edge; a floating bar
// whose frame a person moves by its caption onto a side docks there.
TEST_F(ToolBarTest, ABarDroppedAlongAnEmptySideDocksThereAndAFloatingOneToo) {
  frame_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_TOP);
  session_.Pump();
  auto drag = [&](CPoint from, CPoint to) {
    InjectMouseButton(VK_LBUTTON, true, from);
    InjectMouseMove(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    InjectMouseMove(to);
    InjectMouseButton(VK_LBUTTON, false, to);
    session_.Pump();
    session_.Advance(1000);
  };
  CPoint separator(27, 12);
  bar_.ClientToScreen(&separator);
  CPoint leftEdge(3, 200);
  frame_->ClientToScreen(&leftEdge);
  drag(separator, leftEdge);
  EXPECT_FALSE(bar_.IsFloating());
  EXPECT_EQ(bar_.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));

  frame_->FloatControlBar(&bar_, CPoint(300, 200));
  session_.Pump();
  ASSERT_TRUE(bar_.IsFloating());
  CPoint rightEdge(client_.right - 3, 150);
  frame_->ClientToScreen(&rightEdge);
  drag(CPoint(330, 205), rightEdge);  // on the floating frame's caption
  EXPECT_FALSE(bar_.IsFloating());
  EXPECT_EQ(bar_.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_RIGHT));
}

TEST_F(ToolBarTest, IdleUpdatesSetTheButtonsAndClicksAndTipsReachTheFrame) {
  frame_->DockControlBar(&bar_);
  session_.Pump();
  frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(bar_.GetButtonStyle(0) & TBBS_DISABLED);
  EXPECT_TRUE(bar_.GetButtonStyle(2) & TBBS_CHECKED);
  EXPECT_TRUE(bar_.GetButtonStyle(3) & TBBS_DISABLED);
  frame_->bold = FALSE;
  frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(bar_.GetButtonStyle(2) & TBBS_CHECKED);

  CRect open;
  bar_.GetItemRect(0, &open);
  session_.Click(bar_.GetSafeHwnd(), open.CenterPoint());
  CRect italic;
  bar_.GetItemRect(3, &italic);
  session_.Click(bar_.GetSafeHwnd(), italic.CenterPoint());  // disabled: nothing runs
  EXPECT_EQ(ran, (std::vector<std::string>{"open"}));

  // The tip is the text after the prompt in the command's string; a floating
  // bar's buttons update and show tips as well.
  frame_->FloatControlBar(&bar_, CPoint(300, 200));
  session_.Pump();
  frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(bar_.GetButtonStyle(3) & TBBS_DISABLED);
  CRect bold;
  bar_.GetItemRect(2, &bold);
  CPoint over = bold.CenterPoint();
  bar_.ClientToScreen(&over);
  InjectMouseMove(over);
  session_.Advance(kTooltipInitialDelay);
  HWND tips = reinterpret_cast<HWND>(bar_.SendMessage(TB_GETTOOLTIPS));
  ASSERT_TRUE(tips && ::IsWindowVisible(tips));
  char text[80] = "";
  TOOLINFOA tool{sizeof tool, 0, bar_.GetSafeHwnd(), kBold, {}, nullptr, text, 0};
  ::SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Bold");

  // Without CBRS_TOOLTIPS the tips stay away after the next idle update.
  bar_.SetBarStyle(bar_.GetBarStyle() & ~CBRS_TOOLTIPS);
  frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(::IsWindowVisible(tips));
  InjectMouseMove(CPoint(over.x - 23, over.y));
  session_.Advance(kTooltipInitialDelay);
  EXPECT_FALSE(::IsWindowVisible(tips));
}

TEST_F(ToolBarTest, AnotherStripReplacesTheImagesAndAMissingOneFails) {
  EXPECT_FALSE(bar_.LoadBitmap(4242));
  EXPECT_TRUE(bar_.LoadBitmap(1000));
  const UINT fewer[] = {kBold};
  ASSERT_TRUE(bar_.SetButtons(fewer, 1));
  EXPECT_EQ(bar_.GetCount(), 1);
  EXPECT_EQ(bar_.GetItemID(0), kBold);
  EXPECT_EQ(bar_.CommandToIndex(kOpen), -1);
}

}  // namespace
