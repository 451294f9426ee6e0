// The tab control, the tree view, the trackbar and image lists as their
// users meet them: clicks and keys through the input path, notifications in
// order, rectangles pinned by tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/comctl/trackbar.h"
#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// What the parent heard, in order, and whether it refuses the next change.
std::vector<std::string> heard;
// Returned as the answer to both SELCHANGING notifications, where a nonzero result forbids the
// change. SetUp clears it, since it outlives a test.
bool refuseChange = false;

// Window procedure of the parent window. It turns the notifications the tests care about into
// strings in heard; other WM_NOTIFY codes get 0 and leave no entry, so the exact lists compared
// below hold only the codes named here.
LRESULT CALLBACK ControlsHost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto *header = reinterpret_cast<const NMHDR *>(lParam);
    switch (header->code) {
      case TCN_SELCHANGING: heard.push_back("TCN_SELCHANGING"); return refuseChange;
      case TCN_SELCHANGE: heard.push_back("TCN_SELCHANGE"); return 0;
      case TVN_SELCHANGINGA: heard.push_back("TVN_SELCHANGING"); return refuseChange;
      // The new item's lParam goes into the string, so a test can tell which item was selected:
      // the item inserted with 20 gives "TVN_SELCHANGED 20".
      case TVN_SELCHANGEDA: {
        const auto *nm = reinterpret_cast<const NMTREEVIEWA *>(lParam);
        heard.push_back("TVN_SELCHANGED " + std::to_string(nm->itemNew.lParam));
        return 0;
      }
      case TVN_ITEMEXPANDINGA: heard.push_back("TVN_ITEMEXPANDING"); return 0;
      case TVN_ITEMEXPANDEDA: heard.push_back("TVN_ITEMEXPANDED"); return 0;
    }
    return 0;
  }
  // A trackbar reports to its parent by WM_HSCROLL, not WM_NOTIFY. The low word is the TB_ code: 1
  // line down, 2 page up, 3 page down, 4 thumb position, 5 thumb track, 7 bottom, 8 end of
  // tracking.
  if (message == WM_HSCROLL) {
    heard.push_back("WM_HSCROLL " + std::to_string(LOWORD(wParam)));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives each test a visible 600 x 400 parent whose procedure is ControlsHost. The members are
// built in order, so the session and the window class exist before SetUp makes the window, and
// they go away only after TearDown has destroyed it.
class CommonControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test, though only the first call in the process registers anything.
    InitCommonControls();
    heard.clear();
    refuseChange = false;
    host_ = CreateWindowExA(0, "ControlsHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys any child control a test left behind; the pump then handles
    // what is still queued.
    DestroyWindow(host_);
    session_.Pump();
  }
  // Makes a control at (10, 10) in the parent. It is hidden unless the style includes WS_VISIBLE.
  // For a child window the menu argument carries the control's id, widened to pointer size before
  // the cast.
  HWND Child(LPCSTR cls, DWORD style, int w, int h, int id = 20) {
    return CreateWindowExA(0, cls, "", WS_CHILD | style, 10, 10, w, h, host_, reinterpret_cast<HMENU>(UINT_PTR(id)),
                           nullptr, nullptr);
  }

  WindowTestSession session_;
  TestWindowClass hostClass_{"ControlsHost", ControlsHost};
  HWND host_ = nullptr;
};

// A strip of n 16 x 16 images: each a square of its own colour on purple.
HBITMAP PurpleStrip(int n) {
  // The caller owns the returned bitmap and must delete it.
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, 16 * n, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, 16 * n, 16};
  HBRUSH purple = CreateSolidBrush(RGB(128, 0, 128));
  FillRect(dc, &all, purple);
  DeleteObject(purple);
  for (int k = 0; k < n; ++k) {
    HBRUSH colour = CreateSolidBrush(RGB(40 * k, 200, 0));
    // Leaves a 4 pixel purple border on each side: image 2 has its square at x 36 to 43 of the
    // strip, in RGB(80, 200, 0).
    RECT square{16 * k + 4, 4, 16 * k + 12, 12};
    FillRect(dc, &square, colour);
    DeleteObject(colour);
  }
  // The strip must leave the DC before it is returned, as a bitmap can be selected into only one
  // DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return strip;
}

TEST_F(CommonControls, AClickOnTheThirdTabAsksThenChangesAndTheRowPinsThePage) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
  HBITMAP strip = PurpleStrip(8);
  // The result is the index of the first image added. The 128 pixel strip is cut into eight
  // images, and purple becomes the see-through part. The list keeps its own copy, so the strip can
  // be deleted at once.
  ASSERT_EQ(ImageList_AddMasked(images, strip, RGB(128, 0, 128)), 0);
  DeleteObject(strip);
  HWND tabs = Child(WC_TABCONTROLA, WS_VISIBLE | TCS_FIXEDWIDTH, 560, 300);
  SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  // With TCS_FIXEDWIDTH every tab is 64 wide. The height of 0 leaves the row to be sized by its
  // content, which the check on row below relies on.
  SendMessageA(tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(64, 0));
  const char *names[] = {"Standard", "Data", "Custom", "Tables", "Queries", "Forms", "Reports", "Images"};
  for (int k = 0; k < 8; ++k) {
    TCITEMA item{TCIF_TEXT | TCIF_IMAGE, 0, 0, const_cast<LPSTR>(names[k]), 0, k, 0};
    EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, k, reinterpret_cast<LPARAM>(&item)), k);
  }
  // The first tab inserted becomes the current one without any notification; the list compared
  // after the clicks has no entry for it.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  RECT third;
  ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third)));
  const int row = third.bottom - third.top;
  // The row starts 2 pixels in and two tabs of 64 stand before this one, so it spans 130 to 194.
  EXPECT_EQ(third.left, 2 + 2 * 64);
  EXPECT_EQ(third.right - third.left, 64);
  EXPECT_EQ(row, 16 + 2 * kTabDefaultPaddingY);  // the images are taller than the text

  // Refused, the page stays; allowed, it changes after the question.
  refuseChange = true;
  // The refused click leaves one TCN_SELCHANGING and no TCN_SELCHANGE, which is the first of the
  // three entries checked below.
  session_.Click(tabs, POINT{third.left + 10, third.top + 5});
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  refuseChange = false;
  // Puts a second between two clicks on the same spot, which could otherwise pair up as a double
  // click.
  session_.Advance(1000);
  session_.Click(tabs, POINT{third.left + 10, third.top + 5});
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"TCN_SELCHANGING", "TCN_SELCHANGING", "TCN_SELCHANGE"}));

  RECT page{0, 0, 560, 300};
  // FALSE turns the control's rectangle into the page area: 4 pixels off the left, right and
  // bottom, and the tab row with its margins off the top. TRUE, further down, undoes this on the
  // same RECT, so the round trip must give back the starting values.
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_EQ(page.left, 4);
  EXPECT_EQ(page.top, 2 + row + 4);
  EXPECT_EQ(page.right, 556);
  EXPECT_EQ(page.bottom, 296);
  SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
  EXPECT_TRUE(EqualRect(&page, std::data({RECT{0, 0, 560, 300}})));

  char text[32] = "";
  TCITEMA read{TCIF_TEXT, 0, 0, text, sizeof text, 0, 0};
  SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&read));
  EXPECT_STREQ(text, "Custom");
  session_.Pump();
  // The selected tab stands over its neighbours, its dark right edge whole,
  // and its top corners are cut.
  auto picture = CaptureWindow(tabs);
  // The mask drops the top byte and compares colour only. The selected tab is drawn 2 pixels
  // beyond its item rectangle, so its black right edge lies at third.right + 1, over the next tab.
  // At the top left, the outermost pixel is still background grey and the one diagonally inside it
  // is the white edge.
  EXPECT_EQ(picture->Get(third.right + 1, third.top + 4) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(picture->Get(third.left - 2, third.top - 2) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(picture->Get(third.left - 1, third.top - 1) & 0xFFFFFF, 0xFFFFFFu);
  ExpectGolden(*picture, "platform/win32/comctl/testdata/tab_control.png", {48, 0.005});
  DestroyWindow(tabs);
  // The tab control only refers to the image list and does not free it, so the test destroys it,
  // after the control that draws from it.
  ImageList_Destroy(images);
}

TEST_F(CommonControls, AHiddenThreeLevelTreeGivesEachItemsDepthFromItsRectangleAndIndent) {
  // Without WS_VISIBLE nothing is painted, so the rectangles must come from the layout alone.
  HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 300, 300);  // never shown
  auto insert = [&](HTREEITEM parent, const char *text, LPARAM depth) {
    TVINSERTSTRUCTA in{parent, TVI_LAST, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0, depth}};
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM forms = insert(TVI_ROOT, "Forms", 0);
  HTREEITEM customer = insert(forms, "Customer", 1);
  HTREEITEM button = insert(customer, "Button1", 2);
  HTREEITEM reports = insert(TVI_ROOT, "Reports", 0);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 4);
  auto rectOf = [&](HTREEITEM item, RECT &r) {
    // TVM_GETITEMRECT reads the item handle from the first bytes of the RECT it is about to fill.
    // TRUE asks for the rectangle of the text only, whose left edge moves with the item's depth.
    // After a failed call r holds no rectangle.
    memcpy(&r, &item, sizeof item);
    return SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)) != 0;
  };
  RECT r;
  EXPECT_FALSE(rectOf(button, r));  // under a collapsed parent: no rectangle
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(forms));
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(customer));
  const int indent = int(SendMessageA(tree, TVM_GETINDENT, 0, 0));
  const int height = int(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(indent, kTreeDefaultIndent);
  const struct {
    HTREEITEM item;
    int depth, row;
  } rows[] = {{forms, 0, 0}, {customer, 1, 1}, {button, 2, 2}, {reports, 0, 3}};
  for (const auto &row : rows) {
    // Integer division drops the few pixels between the indent and the text: Button1 starts
    // between three and four indents in, giving 3 - 1 = 2.
    ASSERT_TRUE(rectOf(row.item, r));
    // The roots stand one indent in (lines at root), so the depth is one less.
    EXPECT_EQ(r.left / indent - 1, row.depth);
    // Only shown rows count, so Reports is row 3 while the Forms branch is open.
    EXPECT_EQ(r.top, row.row * height);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"TVN_ITEMEXPANDING", "TVN_ITEMEXPANDED", "TVN_ITEMEXPANDING",
                                             "TVN_ITEMEXPANDED"}));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(button)),
            reinterpret_cast<LRESULT>(customer));
  // TVGN_NEXT walks siblings, so it passes over Customer and Button1, which are shown between the
  // two roots.
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(forms)),
            reinterpret_cast<LRESULT>(reports));
  // Collapsing hides the rows below and their rectangles.
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(forms));
  EXPECT_FALSE(rectOf(customer, r));
  ASSERT_TRUE(rectOf(reports, r));
  // With its two descendants hidden, Forms takes one row, and Reports moves up from row 3 to row
  // 1.
  EXPECT_EQ(r.top, height);
  // Deleting a branch deletes its items; a stale handle finds nothing.
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(forms));
  // Customer and Button1 go with Forms, so only Reports is left of the four.
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_FALSE(rectOf(button, r));
  DestroyWindow(tree);
}

TEST_F(CommonControls, TreeKeysAndClicksSelectAndExpand) {
  HWND tree = Child(WC_TREEVIEWA, WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 300, 300);
  auto insert = [&](HTREEITEM parent, const char *text, LPARAM id) {
    TVINSERTSTRUCTA in{parent, TVI_LAST, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0, id}};
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM a = insert(TVI_ROOT, "A", 1);
  insert(a, "A1", 2);
  insert(TVI_ROOT, "B", 3);
  RECT r;
  memcpy(&r, &a, sizeof a);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  // Selects A by its text and gives the tree the keyboard focus that the keys below need.
  session_.Click(tree, POINT{r.left + 2, r.top + 2});
  session_.Key(VK_RIGHT);  // expands A
  session_.Key(VK_DOWN);   // A1
  session_.Key(VK_DOWN);   // B
  session_.Key(VK_UP);     // A1
  // A1 has nothing to collapse, so Left moves to its parent instead.
  session_.Key(VK_LEFT);   // up to A
  // Each move of the selection gives a pair, ending in the item's id: 1, 2, 3, 2, 1. The expanding
  // pair stands alone after the first, as Right opens A without moving the selection.
  EXPECT_EQ(heard, (std::vector<std::string>{"TVN_SELCHANGING", "TVN_SELCHANGED 1", "TVN_ITEMEXPANDING",
                                             "TVN_ITEMEXPANDED", "TVN_SELCHANGING", "TVN_SELCHANGED 2",
                                             "TVN_SELCHANGING", "TVN_SELCHANGED 3", "TVN_SELCHANGING",
                                             "TVN_SELCHANGED 2", "TVN_SELCHANGING", "TVN_SELCHANGED 1"}));
  // A click on A's button collapses it.
  heard.clear();
  session_.Advance(1000);
  // The button lies in the indent left of the text: 19 back to the start of that column, 9 on to
  // its middle. Collapsing sends the same two codes as expanding, and A is already selected, so no
  // selection entry appears.
  session_.Click(tree, POINT{r.left - 19 + 9, r.top + 4});
  EXPECT_EQ(heard, (std::vector<std::string>{"TVN_ITEMEXPANDING", "TVN_ITEMEXPANDED"}));
  DestroyWindow(tree);
}

// A tree taller than its window: dotted lines join items to their parents
// and siblings, a bar scrolls the rows, selecting an item brings it into
// view, and clicks land on the rows as shown.
TEST_F(CommonControls, ATreeWithLinesScrollsItsRowsAndShowsTheSelection) {
  HWND tree = Child(WC_TREEVIEWA, WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 160, 120);
  auto insert = [&](HTREEITEM parent, const std::string &text, LPARAM id) {
    TVINSERTSTRUCTA in{parent, TVI_LAST,
                       {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPSTR>(text.c_str()), 0, 0, 0, 0, id}};
    // The control copies the text during this call, which the temporary "Report k" strings below
    // depend on.
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM forms = insert(TVI_ROOT, "Forms", 1);
  HTREEITEM customer = insert(forms, "Customer", 2);
  insert(forms, "Orders", 3);
  HTREEITEM reports = insert(TVI_ROOT, "Reports", 4);
  // The ids run from 11 to 20, so Report 10 is the 20 expected after the click below.
  for (int k = 1; k <= 10; ++k) insert(reports, "Report " + std::to_string(k), 10 + k);
  HTREEITEM tables = insert(TVI_ROOT, "Tables", 5);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(forms));
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(reports));
  EXPECT_TRUE(GetWindowLongPtrA(tree, GWL_STYLE) & WS_VSCROLL);  // 16 rows in a window for fewer
  // Tables is the last row, so selecting it must scroll the tree: its whole row ends up inside the
  // client area and Forms is no longer the first visible item.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tables));
  RECT client, r;
  GetClientRect(tree, &client);
  memcpy(&r, &tables, sizeof tables);
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  EXPECT_LE(r.bottom, client.bottom);
  EXPECT_GT(r.top, 0);
  EXPECT_NE(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), reinterpret_cast<LRESULT>(forms));
  // A click on the row just above the selection selects the item shown there.
  heard.clear();
  // Three pixels above Tables is the row of Report 10. Its text starts one indent further right,
  // and the 40 pixels carry the click past that.
  session_.Click(tree, POINT{r.left + 40, r.top - 3});
  EXPECT_EQ(heard, (std::vector<std::string>{"TVN_SELCHANGING", "TVN_SELCHANGED 20"}));

  SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), reinterpret_cast<LRESULT>(forms));
  session_.Pump();
  auto picture = CaptureWindow(tree);
  memcpy(&r, &customer, sizeof customer);
  // Read again after the scroll to the top, as item rectangles are relative to the client area and
  // move with the rows.
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  // Customer hangs from Forms: the vertical line in its row at the middle of
  // the second indent, and the stub across to it.
  const int line = kTreeDefaultIndent + kTreeDefaultIndent / 2;
  // Both counters add 1 for each grey pixel found. The lines are dotted, so the checks ask for at
  // least three pixels and not for an unbroken run.
  int vertical = 0, across = 0;
  for (int y = r.top; y < r.bottom; ++y) vertical += (picture->Get(line, y) & 0xFFFFFF) == 0x808080;
  const int middle = (r.top + r.bottom) / 2;
  for (int x = line; x < 2 * kTreeDefaultIndent; ++x) across += (picture->Get(x, middle) & 0xFFFFFF) == 0x808080;
  EXPECT_GE(vertical, 3);
  EXPECT_GE(across, 3);
  ExpectGolden(*picture, "platform/win32/comctl/testdata/tree_view.png", {48, 0.005});
  DestroyWindow(tree);
}

TEST_F(CommonControls, TheTrackbarMovesByLinePageAndDragWithinItsRange) {
  HWND slider = Child(TRACKBAR_CLASSA, WS_VISIBLE | TBS_NOTICKS, 216, 30, 41);
  SendMessageA(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(slider, TBM_SETRANGEMAX, FALSE, 1000);
  SendMessageA(slider, TBM_SETPAGESIZE, 0, 100);
  SendMessageA(slider, TBM_SETPOS, TRUE, 500);
  // The channel's 200 pixels stand for 1000 steps, so one pixel is 5: x = 108 is (108 - 8) * 5 =
  // 500.
  auto pos = [&] { return SendMessageA(slider, TBM_GETPOS, 0, 0); };
  session_.Click(slider, POINT{108, 10});  // on the thumb (channel 8..208 for 0..1000): no move
  EXPECT_EQ(pos(), 500);
  session_.Key(VK_RIGHT);
  EXPECT_EQ(pos(), 501);
  session_.Key(VK_NEXT);
  EXPECT_EQ(pos(), 601);
  session_.Key(VK_END);
  EXPECT_EQ(pos(), 1000);
  // The position cannot grow, yet the key still sends its line and end codes; they are the second
  // 1 and 8 in the list below.
  session_.Key(VK_RIGHT);  // at the end it stays
  EXPECT_EQ(pos(), 1000);
  session_.Advance(1000);
  // The thumb is at x = 208, so this click moves one page of 100 towards it and does not jump to
  // the value under the pointer.
  session_.Click(slider, POINT{20, 10});  // left of the thumb: a page down
  EXPECT_EQ(pos(), 900);
  // A position set by message tells the parent nothing: the list below ends with the page click's
  // 2 and 8.
  SendMessageA(slider, TBM_SETPOS, TRUE, 5000);  // beyond the range: held at its end
  EXPECT_EQ(pos(), 1000);
  // A press and release on the thumb ends a drag that went nowhere.
  EXPECT_EQ(heard, (std::vector<std::string>{"WM_HSCROLL 4", "WM_HSCROLL 8", "WM_HSCROLL 1", "WM_HSCROLL 8",
                                             "WM_HSCROLL 3", "WM_HSCROLL 8",
                                             "WM_HSCROLL 7", "WM_HSCROLL 8", "WM_HSCROLL 1", "WM_HSCROLL 8",
                                             "WM_HSCROLL 2", "WM_HSCROLL 8"}));
  // The thumb dragged from the end to the middle follows the pointer.
  heard.clear();
  POINT from{208, 10}, to{108, 10};
  // Injected input takes screen coordinates, unlike session_.Click, which is given client ones.
  ClientToScreen(slider, &from);
  ClientToScreen(slider, &to);
  session_.Advance(1000);
  InjectMouseMove(from);
  InjectMouseButton(VK_LBUTTON, true, from);
  // Lets the slider take the press and begin the drag before the pointer moves.
  session_.Pump();
  InjectMouseMove(to);
  session_.Pump();
  InjectMouseButton(VK_LBUTTON, false, to);
  session_.Pump();
  EXPECT_EQ(pos(), 500);
  // Code 5 comes while the thumb follows the pointer, then 4 with the release and 8 to close the
  // drag.
  EXPECT_EQ(heard, (std::vector<std::string>{"WM_HSCROLL 5", "WM_HSCROLL 4", "WM_HSCROLL 8"}));
  DestroyWindow(slider);
}

TEST(ImageLists, MaskedImagesShowTheBackgroundWhereTheKeyColourWas) {
  WindowTestSession session;
  // Room for one image, growing by one, so both additions of three exceed what was reserved. The
  // second starts at index 3, after the images already there.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP strip = PurpleStrip(3);
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(128, 0, 128)), 0);
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(128, 0, 128)), 3);  // grows
  DeleteObject(strip);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 48, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 48, 16};
  HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
  FillRect(dc, &all, teal);
  DeleteObject(teal);
  EXPECT_TRUE(ImageList_Draw(list, 1, dc, 0, 0, ILD_TRANSPARENT));
  // Affects the ILD_NORMAL draw that follows; image 1 was drawn with ILD_TRANSPARENT and keeps the
  // teal behind it.
  ImageList_SetBkColor(list, RGB(255, 255, 0));
  EXPECT_TRUE(ImageList_Draw(list, 2, dc, 16, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Draw(list, 2, dc, 32, 0, ILD_MASK));
  // Each image is sampled twice: 1 pixel in, on the border that was purple, and 6 pixels in,
  // inside the square. Images start at x = 0, 16 and 32, hence 17 and 22 for the second.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 128, 128));    // see-through where purple was
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(40, 200, 0));     // the square itself
  EXPECT_EQ(GetPixel(dc, 17, 1), RGB(255, 255, 0));   // the background colour
  EXPECT_EQ(GetPixel(dc, 22, 6), RGB(80, 200, 0));
  EXPECT_EQ(GetPixel(dc, 33, 1), RGB(255, 255, 255)); // the mask: white where see-through
  EXPECT_EQ(GetPixel(dc, 38, 6), RGB(0, 0, 0));
  // A bitmap cannot be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  // Later images move down by one, leaving indexes 0 to 4, so drawing index 5 must fail.
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  EXPECT_FALSE(ImageList_Draw(list, 5, dc, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  // A destroyed handle is refused by each call: destroying again fails, the count is 0 and adding
  // gives -1.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
}

}  // namespace
