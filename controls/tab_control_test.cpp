// The tab control through its list-box protocol, the keyboard and the
// mouse: which tab is current, when the parent hears of it, where the tabs
// lie, what a removal leaves current, and its picture; then the glyph and
// tabbed list boxes' drawing.
#include "controls/tab_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/glyph_list_boxes.h"
#include "foundation/foundation_test_support.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Drives a real tab control as a child of a recording parent window and reads the results back
// through list-box messages. SetUp registers the class, makes both windows and gives the control a
// font; Add then fills and paints it, so tabs can be hit by mouse. Current asks the control for
// its choice, while Notices searches what the parent recorded. A second fixture below draws single
// list items into a bitmap and measures where the ink begins. Two tests compare whole windows with
// stored pictures.
class TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTabControlClass(GetModuleHandleA(nullptr));
    parent_ = CreateWindowExA(0, parentClass_.name(), "Tabs", WS_POPUP | WS_VISIBLE, 20, 20, 320, 80, nullptr,
                              nullptr, nullptr, nullptr);
    tabs_ = CreateWindowExA(0, kTabControlClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 300, 30, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
    ASSERT_NE(tabs_, nullptr);
    // The click test measures a text with this same font to find where the second tab lies, so
    // both places must use one font.
    SendMessageA(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStandardDialogFont()), 0);
  }
  void TearDown() override {
    // Destroying the parent destroys the child tab control with it.
    DestroyWindow(parent_);
    session_.Pump();
  }

  // Tabs get their indexes in the order of the list, since each string is added at the end.
  void Add(std::initializer_list<const char *> texts) {
    for (const char *text : texts) SendMessageA(tabs_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    UpdateWindow(tabs_);  // the tab height is known once painted
  }
  // Answers -1 while no tab is current, the value of LB_ERR.
  LRESULT Current() { return SendMessageA(tabs_, LB_GETCURSEL, 0, 0); }
  // How often the parent heard of a choice.
  int Notices() const {
    // Counts over all that was recorded since the fixture was made, so the number only grows
    // within a test. An entry counts only if it has the control's id, the code LBN_SELCHANGE and
    // the control's own handle in lParam.
    int notices = 0;
    for (const MessageRecorder::Entry &e : recorder_.entries())
      if (e.hwnd == parent_ && e.message == WM_COMMAND && e.wParam == MAKEWPARAM(kId, LBN_SELCHANGE) &&
          e.lParam == reinterpret_cast<LPARAM>(tabs_))
        ++notices;
    return notices;
  }

  static constexpr int kId = 40;
  WindowTestSession session_;
  MessageRecorder recorder_;
  // The recorder's procedure serves as the parent's window procedure, which is how the WM_COMMAND
  // messages counted by Notices get recorded.
  TestWindowClass parentClass_{"TabTestParent", &MessageRecorder::Procedure};
  HWND parent_ = nullptr, tabs_ = nullptr;
};

// Adding answers the new tab's index, here 0 and then 1, and does not make the tab current.
TEST_F(TabControlTest, ANewControlHasNoCurrentTabAndRefusesAnIndexPastTheTabs) {
  EXPECT_EQ(Current(), -1);
  EXPECT_EQ(SendMessageA(tabs_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("One")), 0);
  EXPECT_EQ(SendMessageA(tabs_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Two")), 1);
  // With two tabs the valid indexes are 0 and 1, so 2 is the first one refused; the refusal must
  // leave the current tab as it was.
  EXPECT_EQ(SendMessageA(tabs_, LB_SETCURSEL, 2, 0), LB_ERR);
  EXPECT_EQ(Current(), -1);
  // The answer 0 means success and is not the index, which is 1 here.
  EXPECT_EQ(SendMessageA(tabs_, LB_SETCURSEL, 1, 0), 0);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(SendMessageA(tabs_, LB_GETCOUNT, 0, 0), 2);
  // These flags make a dialog leave the arrow keys and characters to the control instead of using
  // them to move the focus.
  EXPECT_EQ(SendMessageA(tabs_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  EXPECT_EQ(Notices(), 0) << "LB_SETCURSEL tells nobody";
}

// The rows run in order on one control, each starting from the tab the row before left current. A
// click notifies even when the tab was current already, but a key only when it changes the tab:
// Right on tab 3 leaves the count at 3, and Home then raises it to 4.
TEST_F(TabControlTest, TheUserChoosesByKeyAndClick) {
  Add({"Files", "Editor", "Colors", "Tools"});
  struct Case {
    const char *act;
    BYTE key;
    int x;
    LRESULT current;
    // The total since the start of the test, not the number this row adds.
    int notices;
  } cases[] = {
      {"click the second", 0, 40, 1, 1},     {"click it again", 0, 40, 1, 2},  // notifies again
      {"End", VK_END, 0, 3, 3},             {"Right on the last", VK_RIGHT, 0, 3, 3},
      {"Home", VK_HOME, 0, 0, 4},           {"Home on the first", VK_HOME, 0, 0, 4},
      {"Down", VK_DOWN, 0, 1, 5},           {"Left", VK_LEFT, 0, 0, 6},
  };
  // The second tab's body starts after the first's text and edge.
  const int firstRight = 14 + 10 + [&] {
    HDC dc = GetDC(tabs_);
    // A new DC holds the system font, so the control's font has to be selected before measuring.
    // If the text were 20 pixels wide, firstRight would be 14 + 10 + 20 = 44, the edge would cover
    // 44 to 52, and the click would land at 55, two pixels inside the second body.
    HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
    SIZE size{};
    GetTextExtentPoint32(dc, "Files", 5, &size);
    // The DC gets its old font back before it is released.
    SelectObject(dc, previous);
    ReleaseDC(tabs_, dc);
    return static_cast<int>(size.cx);
  }();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.act);
    // The key message goes straight to the control, so the row does not depend on which window has
    // the focus.
    if (c.key) SendMessageA(tabs_, WM_KEYDOWN, c.key, 0);
    else session_.Click(tabs_, {firstRight + 9 + 2, 5});
    EXPECT_EQ(Current(), c.current);
    EXPECT_EQ(Notices(), c.notices);
    session_.Advance(1000);
  }
  EXPECT_EQ(GetFocus(), tabs_) << "a click takes the focus";
}

// The numbers agree with the defaults in CTabCCC: the first offset 5 and the edge width 9 put the
// first body at 14, and twice the padding 5 gives an empty text its 10 pixels. The next body
// starts at 14 + 10 + 9 = 33.
TEST_F(TabControlTest, AnEmptyTabIsTenPixelsWideAndEdgesTakeNoClicks) {
  Add({"", "Next"});
  struct Case {
    int x;
    LRESULT current;
  } cases[] = {{13, -1}, {14, 0}, {23, 0}, {24, -1}, {32, -1}, {33, 1}};  // body 14..23, edge 24..32
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    // Each row starts afresh with no current tab, so that -1 after the click means the click hit
    // no body.
    SendMessageA(tabs_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(tabs_, LB_RESETCONTENT, 0, 0);
    Add({"", "Next"});
    session_.Click(tabs_, {c.x, 5});
    EXPECT_EQ(Current(), c.current);
    session_.Advance(1000);
  }
}

// The control keeps an index, not a particular tab. With C current at index 2, removing A leaves
// the index at 2, which is now D.
TEST_F(TabControlTest, ARemovalKeepsTheCurrentTabInsideTheTabs) {
  struct Case {
    const char *act;
    int current;
    int removed;  // -1: reset
    // A successful LB_DELETESTRING answers how many tabs remain, 3 of the 4; a reset answers 0.
    LRESULT answer;
    LRESULT after;
  } cases[] = {
      {"the last, current", 3, 3, 3, 2},    // on the new last
      {"a middle one, current", 1, 1, 3, 1},  // the next tab moves into its index
      {"one before the current", 2, 0, 3, 2},
      {"past the end", 1, 4, LB_ERR, 1},
      {"all", 2, -1, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.act);
    SendMessageA(tabs_, LB_RESETCONTENT, 0, 0);
    Add({"A", "B", "C", "D"});
    SendMessageA(tabs_, LB_SETCURSEL, c.current, 0);
    const LRESULT answer = c.removed < 0 ? SendMessageA(tabs_, LB_RESETCONTENT, 0, 0)
                                         : SendMessageA(tabs_, LB_DELETESTRING, c.removed, 0);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Current(), c.after);
  }
  // With a single tab there is no new last one to fall back on, so the current index becomes -1.
  SendMessageA(tabs_, LB_RESETCONTENT, 0, 0);
  Add({"Only"});
  SendMessageA(tabs_, LB_SETCURSEL, 0, 0);
  SendMessageA(tabs_, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(Current(), -1) << "none left";
}

TEST_F(TabControlTest, FourTabsWithTheSecondCurrentAndFocused) {
  Add({"Files", "Editor", "Colors", "Tools"});
  SendMessageA(tabs_, LB_SETCURSEL, 1, 0);
  SetFocus(tabs_);
  // Pending paint messages are handled before the window is captured.
  session_.Pump();
  ExpectGolden(*CaptureWindow(tabs_), "controls/testdata/tab_control.png");
}

// ---- the glyph and tabbed lists ----

// The leftmost column in the rectangle holding a pixel other than the
// background, or -1.
int FirstInkColumn(HDC dc, RECT area, COLORREF background) {
  // Going column by column from the left makes the first hit the leftmost one, whatever its row.
  // The right and bottom bounds are exclusive, and callers keep the area inside the 300 by 20
  // bitmap.
  for (int x = area.left; x < area.right; ++x)
    for (int y = area.top; y < area.bottom; ++y)
      if (GetPixel(dc, x, y) != background) return x;
  return -1;
}

// Calls DrawItem directly with a hand-made record whose DC is a memory bitmap, so that pixels can
// be read without showing the item on the screen. The list window is still needed, because the
// record carries an index and no text.
class ListDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 20, 320, 200, nullptr, nullptr, nullptr,
                              nullptr);
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 300,
                            120, parent_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStandardDialogFont()), 0);
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would be monochrome too.
    image_ = CreateCompatibleBitmap(screen_, 300, 20);
    previous_ = SelectObject(dc_, image_);
    SelectObject(dc_, GetStandardDialogFont());
  }
  void TearDown() override {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(image_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    DestroyWindow(parent_);
    session_.Pump();
  }
  // The item covers the whole bitmap and by default is neither selected nor focused.
  DRAWITEMSTRUCT Item(UINT index, ULONG_PTR data, UINT state = 0) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = index;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = list_;
    item.hDC = dc_;
    item.rcItem = {0, 0, 300, 20};
    item.itemData = data;
    return item;
  }

  // Declared first, so the library is there before the other members are made and goes only after
  // them.
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  HWND parent_ = nullptr, list_ = nullptr;
  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP image_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// All rows draw on the same bitmap. The last row finds columns 0 to 16 empty only if DrawItem
// paints the background over the glyph left by the row before.
TEST_F(ListDrawingTest, TextsLineUpOrStartAtTheEdgeAsTheIndentSays) {
  CGlyphListBox glyphs;
  glyphs.SubclassWindow(list_);
  SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Ilex"));
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  struct Case {
    bool alwaysIndent;
    ULONG_PTR glyph;
    int textFrom;  // the first ink at or right of this column ...
    int textTo;    // ... and before this one
    bool glyphDrawn;
  } cases[] = {
      {true, 0, 18, 21, false},      // no glyph, texts line up
      {false, 0, 0, 3, false},       // no glyph, at the left edge
      {false, 610, 18, 21, true},    // a glyph of the resource library
      {false, 61999, 18, 21, false}, // an unknown bitmap: the indented text alone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.alwaysIndent) + " " + std::to_string(c.glyph));
    glyphs.alwaysIndent = c.alwaysIndent;
    DRAWITEMSTRUCT item = Item(0, c.glyph);
    glyphs.DrawItem(&item);
    const int glyphInk = FirstInkColumn(dc_, {0, 0, 17, 20}, window);
    // Without a glyph and without the indent the text itself starts in these columns, so ink is
    // expected there although no glyph is drawn.
    EXPECT_EQ(glyphInk >= 0, c.glyphDrawn || !c.alwaysIndent && !c.glyph);
    const int textInk = FirstInkColumn(dc_, {c.textFrom, 0, 300, 20}, window);
    // The search starts at textFrom, so this fails only when no ink was found and the answer is
    // -1.
    EXPECT_GE(textInk, c.textFrom);
    EXPECT_LT(textInk, c.textTo);
  }
  // The wrapper is a local and must let go of the list, which lives on until TearDown.
  glyphs.UnsubclassWindow();
}

TEST_F(ListDrawingTest, TabbedPiecesStartAtTheirStops) {
  CTabbedListBox columns;
  columns.SubclassWindow(list_);
  SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a\tb"));
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // Stop 0 places the second piece; the first piece needs no stop and starts at the left.
  columns.SetTabStop(0, 120);
  columns.SetTabStop(10, 999);  // outside the stops: ignored
  columns.SetTabStop(-1, 999);
  EXPECT_EQ(columns.GetTabStop(10), 0);
  EXPECT_EQ(columns.GetTabStop(0), 120);
  DRAWITEMSTRUCT item = Item(0, 0);
  columns.DrawItem(&item);
  // Starting at column 20 passes over the "a", so the first ink found belongs to the "b".
  const int b = FirstInkColumn(dc_, {20, 0, 300, 20}, window);
  EXPECT_GE(b, 120);
  EXPECT_LT(b, 123);
  columns.SetTabStop(0, 0);
  columns.DrawItem(&item);
  EXPECT_EQ(FirstInkColumn(dc_, {20, 0, 300, 20}, window), -1) << "with all stops 0 every piece is drawn over the first";
  columns.UnsubclassWindow();
}

// An owner-draw list box without items sends the item index -1 when it has the focus, and no text
// may be asked for then.
TEST_F(ListDrawingTest, AnEmptyListShowsOnlyItsFocusRectangle) {
  CTabbedListBox columns;
  columns.SubclassWindow(list_);
  DRAWITEMSTRUCT item = Item(static_cast<UINT>(-1), 0, ODS_FOCUS | ODS_SELECTED);
  columns.DrawItem(&item);
  EXPECT_EQ(GetPixel(dc_, 150, 10), GetSysColor(COLOR_WINDOW)) << "not drawn as selected";
  EXPECT_NE(GetPixel(dc_, 0, 0), GetSysColor(COLOR_WINDOW)) << "the focus rectangle";
  columns.UnsubclassWindow();
}

TEST_F(ListDrawingTest, GlyphAndTabbedListsLookAsTheyShould) {
  CGlyphListBox glyphs;
  glyphs.SubclassWindow(list_);
  glyphs.SetItemHeight(18);
  const struct {
    const char *text;
    ULONG_PTR glyph;
  } items[] = {{"customer.dbf", 610}, {"orders.qbe", 612}, {"plain text", 0}};
  for (const auto &item : items)
    SendMessageA(list_, LB_SETITEMDATA, SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text)),
                 item.glyph);
  SendMessageA(list_, LB_SETCURSEL, 1, 0);
  // Placed at 125, just below the first list, which ends at 120; both fit into the parent's height
  // of 200.
  HWND columns = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0,
                                 125, 300, 60, parent_, reinterpret_cast<HMENU>(8), nullptr, nullptr);
  SendMessageA(columns, WM_SETFONT, reinterpret_cast<WPARAM>(GetStandardDialogFont()), 0);
  CTabbedListBox tabbed;
  tabbed.SubclassWindow(columns);
  tabbed.SetTabStop(0, 90);
  tabbed.SetTabStop(1, 180);
  for (const char *row : {"NAME\tCHAR\t20", "TOTAL\tNUMERIC\t10", "DUE\tDATE\t8"})
    SendMessageA(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  CWnd host;
  host.SubclassWindow(parent_);  // the parent hands the owner-draw records to the lists
  InvalidateRect(parent_, nullptr, TRUE);
  session_.Pump();
  ExpectGolden(*CaptureWindow(parent_), "controls/testdata/glyph_and_tabbed_lists.png");
  host.UnsubclassWindow();
  tabbed.UnsubclassWindow();
  glyphs.UnsubclassWindow();
}

}  // namespace
