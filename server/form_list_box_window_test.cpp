// List boxes and lines in a real form window: a list filled from an array or
// a file mask once its window exists, its current item, keys that wrap at
// its ends, its events and selections, its owner-drawn rows in the form's
// pictures; a line drawn on the form's surface ahead of the windowed
// controls, painted again wherever it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/control_font.h"
#include "forms/line_control.h"
#include "forms/list_box.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class FormListBoxWindow : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false; f.text = \"Pick\"; f.width = 30; f.height = 10");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("names = {\"Ann\", \"Bob\", \"say \\\"hi\\\"\", \"c:\\\\dir\", \"Eve\"}");
    Run("l = new ListBox(f, \"pick\"); l.left = 2; l.top = 1; l.width = 14; l.height = 6; l.options = \"array names\"");
    Run("b = new Button(f, \"ok\"); b.text = \"OK\"; b.left = 18; b.top = 1");
    list = dynamic_cast<COrvikListBox *>(form->GetControl(0));
  }
  HWND ListWindow() { return list->Window(); }
  int32_t WindowSelection() { return static_cast<int32_t>(SendMessageA(ListWindow(), LB_GETCURSEL, 0, 0)); }

  COrvikListBox *list = nullptr;
};

TEST_F(FormListBoxWindow, OpensFilledWithTheItemPickedBeforeAndCloses) {
  ASSERT_NE(list, nullptr);
  list->CurSel(3, 1);
  EXPECT_EQ(list->GetItemCount(), 0) << "no window, no items yet";
  EXPECT_EQ(Run("f.open()"), "");
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_EQ(Focused(), 0) << "the list is the first control that takes the focus";
  EXPECT_EQ(list->GetItemCount(), 5);
  EXPECT_EQ(WindowSelection(), 2) << "the third item, chosen before the window, after the first fill";
  EXPECT_EQ(list->CurSel(0, 0), 3);
  EXPECT_EQ(Run("? l.value"), "say \"hi\"\n");
  // An array source's window keeps no strings: its items are the elements.
  EXPECT_EQ(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_HASSTRINGS, 0);
  EXPECT_EQ(list->GetItemText(1, 4), "c:\\dir");
  EXPECT_EQ(list->GetItemText(0, 0), "say \"hi\"");
  EXPECT_EQ(list->GetItemText(1, 9), "");
  // A measure request without an id of its own goes to the form's last list.
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, 0xFFFF, 0, 0, 0, 0};
  EXPECT_EQ(SendMessageA(form->m_hWnd, WM_MEASUREITEM, 0xFFFF, reinterpret_cast<LPARAM>(&measure)), TRUE);
  EXPECT_EQ(static_cast<LRESULT>(measure.itemHeight), SendMessageA(ListWindow(), LB_GETITEMHEIGHT, 0, 0));
  list->CurSel(0, 1);
  EXPECT_EQ(list->CurSel(0, 0), 0) << "0 clears the selection";
  Run("f.close()");
  EXPECT_EQ(ListWindow(), nullptr);
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(FormListBoxWindow, ArrowKeysWrapAtTheEndsOfTheList) {
  Run("f.open()");
  SetFocus(ListWindow());
  session.Pump();
  list->CurSel(1, 1);
  session.Key(VK_UP);
  EXPECT_EQ(WindowSelection(), 4) << "up on the first item goes to the last";
  session.Key(VK_DOWN);
  EXPECT_EQ(WindowSelection(), 0) << "down on the last goes to the first";
  session.Key(VK_DOWN);
  session.Key(VK_DOWN);
  EXPECT_EQ(WindowSelection(), 2) << "inside the list the keys move one item";
  // The form's answer is the item it chose; other keys are the list's own.
  list->CurSel(1, 1);
  EXPECT_EQ(SendMessageA(form->m_hWnd, WM_VKEYTOITEM, MAKEWPARAM(VK_UP, 0), reinterpret_cast<LPARAM>(ListWindow())), 4);
  EXPECT_EQ(WindowSelection(), 4);
  EXPECT_EQ(SendMessageA(form->m_hWnd, WM_VKEYTOITEM, MAKEWPARAM(VK_UP, 4), reinterpret_cast<LPARAM>(ListWindow())), -1);
  EXPECT_EQ(SendMessageA(form->m_hWnd, WM_VKEYTOITEM, MAKEWPARAM(VK_HOME, 4), reinterpret_cast<LPARAM>(ListWindow())), -1);
}

TEST_F(FormListBoxWindow, AClickChoosesAnItemAndLeavingFiresOnBlurWithTheValueRead) {
  Run("seen = \"\"; l.onBlur = {|| seen = seen + \"blur \" + l.value + \",\"}");
  Run("f.open()");
  SetFocus(ListWindow());
  session.Pump();
  RECT row{};
  SendMessageA(ListWindow(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  session.Click(ListWindow(), POINT{row.left + 3, row.top + 2});
  EXPECT_EQ(WindowSelection(), 1);
  session.Key(VK_TAB);
  EXPECT_NE(GetFocus(), ListWindow());
  EXPECT_EQ(Seen(), "blur Bob,|\n");
}

TEST_F(FormListBoxWindow, SelectedGivesTheWindowsChosenTextsUnchanged) {
  Run("l.multiple = true; f.open()");
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_NE(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_EXTENDEDSEL, 0);
  // Nothing chosen: the value text alone, empty.
  EXPECT_EQ(Run("a = l.selected; ? a.length; ? a[0] == \"\""), "         1\ntrue\n");
  SendMessageA(ListWindow(), LB_SETSEL, TRUE, 2);
  SendMessageA(ListWindow(), LB_SETSEL, TRUE, 3);
  EXPECT_EQ(Run("a = l.selected; ? a.length; ? a[0]; ? a[1]"), "         2\nsay \"hi\"\nc:\\dir\n");
  EXPECT_EQ(list->GetItemText(1, 1), "") << "an item not chosen reads empty in a list of several";
  EXPECT_EQ(list->GetItemText(1, 3), "say \"hi\"");
  // A current item set on a list of several choices becomes its only choice.
  list->CurSel(2, 1);
  EXPECT_EQ(Run("a = l.selected; ? a.length; ? a[0]"), "         1\nBob\n");
  // Made single again, the list is a window of the other kind.
  Run("l.multiple = false");
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_EXTENDEDSEL, 0);
  EXPECT_EQ(list->GetItemCount(), 5);
}

TEST_F(FormListBoxWindow, AFileSourceRemakesTheWindowWithStringsAndBack) {
  TempDir temp;
  temp.write("one.txt", "1");
  temp.write("Two.dat", "2");
  Run("f.open()");
  const std::string mask = temp.path() + "/*.*";
  EXPECT_EQ(Run("l.options = \"filename " + mask + "\""), "");
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_NE(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_HASSTRINGS, 0) << "file names are kept as strings";
  ASSERT_EQ(list->GetItemCount(), 2);
  std::vector<std::string> shown{list->GetItemText(1, 1), list->GetItemText(1, 2)};
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"ONE.TXT", "TWO.DAT"}));
  EXPECT_EQ(Run("l.options = \"array names\""), "");
  EXPECT_EQ(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_HASSTRINGS, 0);
  EXPECT_EQ(list->GetItemCount(), 5);
  EXPECT_EQ(list->GetItemText(1, 5), "Eve");
  // A refused source leaves the window as it was.
  EXPECT_EQ(Run("l.options = \"filemask x\""), Error(63));
  EXPECT_EQ(list->GetItemCount(), 5);
  // Inside a with block the window is not made again: the names go into a
  // window that keeps no strings, and still read and draw as names.
  EXPECT_EQ(Run("with (l) { options = \"filename " + temp.path() + "/*.txt\" }"), "");
  EXPECT_EQ(GetWindowLongPtrA(ListWindow(), GWL_STYLE) & LBS_HASSTRINGS, 0);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(1, 1), "ONE.TXT");
  list->CurSel(1, 1);
  EXPECT_EQ(Run("? l.value"), "ONE.TXT\n");
}

TEST_F(FormListBoxWindow, MatchesItsPictureInItsOwnColours) {
  Run("f.color = \"BtnText/BtnFace\"; f.open()");
  // Set as a script sets it.
  EXPECT_EQ(Run("l.ColorHighLight = \"White/Maroon\"; ? l.ColorHighLight"), "White/Maroon\n");
  list->CurSel(2, 1);
  SetFocus(ListWindow());
  session.Pump();
  auto picture = CaptureWindow(form->m_hWnd);
  // The chosen row in the highlight colours, the others on the window colour.
  RECT chosen{}, other{}, frame{};
  SendMessageA(ListWindow(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&chosen));
  SendMessageA(ListWindow(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&other));
  POINT corner{0, 0};
  ClientToScreen(ListWindow(), &corner);
  GetWindowRect(form->m_hWnd, &frame);
  const int x = corner.x - frame.left + 60;
  EXPECT_EQ(picture->Get(x, corner.y - frame.top + chosen.top + 2), 0x800000u);
  EXPECT_EQ(picture->Get(x, corner.y - frame.top + other.top + 2), kWhitePixel);
  ExpectGolden(*picture, "server/testdata/form_list_box.png", GoldenTolerance{8, 0.01});
  // Disabled, the texts turn grey.
  list->Aggregate().Enabled(0, 1);
  session.Pump();
  auto disabled = CaptureWindow(form->m_hWnd);
  int dark = 0, grey = 0;
  for (int y = corner.y - frame.top; y < corner.y - frame.top + other.bottom; ++y)
    for (int dx = 0; dx < 60; ++dx) {
      const uint32_t pixel = disabled->Get(corner.x - frame.left + dx, y);
      dark += pixel == 0x000000;
      grey += pixel == PixelOfColor(GetSysColor(COLOR_GRAYTEXT));
    }
  EXPECT_EQ(dark, 0);
  EXPECT_GT(grey, 0);
}

// Printing and page pictures paint the list into a context of their own:
// the rows from the window's top item, none of them chosen, nothing below
// the last item.
TEST_F(FormListBoxWindow, ItsPaintViewDrawsTheRowsFromTheTopItemUnchosen) {
  Run("many = {\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"11\", \"12\"}");
  // No whole number of rows high: below the last row lies room to look at.
  Run("l.height = 5.5");
  Run("f.open()");
  list->ColorHighLight("White/Maroon", 1);
  auto *view = static_cast<IControlPaintView *>(list->GetInterface(IID_IPaintView));
  ASSERT_EQ(view, static_cast<IControlPaintView *>(list));
  const auto row = static_cast<int>(SendMessageA(ListWindow(), LB_GETITEMHEIGHT, 0, 0));
  struct Case {
    const char *source;
    int top;
  } const cases[] = {{"names", 0}, {"many", 11}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    Run(std::string("l.options = \"array ") + c.source + "\"");
    list->CurSel(1, 1);
    SendMessageA(ListWindow(), LB_SETTOPINDEX, static_cast<WPARAM>(c.top), 0);
    const auto top = static_cast<int>(SendMessageA(ListWindow(), LB_GETTOPINDEX, 0, 0));
    // A long list has its scroll bar beside the rows.
    RECT client{};
    GetClientRect(ListWindow(), &client);
    const int fit = (client.bottom + row - 1) / row;
    if (c.top) EXPECT_GT(top, 0) << "the window scrolled";
    const int drawn = std::min(fit, list->GetItemCount() - top);
    ASSERT_LT(drawn * row + 1, client.bottom) << "room below the items for the test to see";
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &client, grey);
    DeleteObject(grey);
    list->Paint(dc, 0);
    const int x = client.right - 3;
    for (int r = 0; r < drawn; ++r)
      EXPECT_EQ(GetPixel(dc, x, r * row + 1), RGB(255, 255, 255)) << "row " << r << " on the window colour";
    EXPECT_EQ(GetPixel(dc, x, drawn * row + 1), RGB(128, 128, 128)) << "nothing under the last item";
    int dark = 0;
    for (int y = 0; y < row; ++y)
      for (int dx = 0; dx < client.right / 2; ++dx) dark += (GetPixel(dc, dx, y) & 0xFFFFFF) < RGB(64, 64, 64);
    EXPECT_GT(dark, 0) << "the first row's text";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

// The list's font object (the window's, as interface 17 gives it): a
// changed font gives the window the new font and rows of its height.
TEST_F(FormListBoxWindow, ANewFontGivesTheWindowItsFontAndTallerRows) {
  Run("f.open()");
  session.Pump();
  auto *font = static_cast<IFontProps *>(list->GetInterface(IID_IFontProps));
  ASSERT_NE(font, nullptr);
  const LRESULT before = SendMessageA(ListWindow(), LB_GETITEMHEIGHT, 0, 0);
  font->FontPointSize(20, 1);
  const LRESULT after = SendMessageA(ListWindow(), LB_GETITEMHEIGHT, 0, 0);
  EXPECT_GT(after, before + 5);
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, 0xFFFF, 0, 0, 0, 0};
  list->MeasureItem(measure);
  EXPECT_EQ(static_cast<LRESULT>(measure.itemHeight), after);
  EXPECT_EQ(SendMessageA(ListWindow(), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(static_cast<IDbFont *>(list->GetInterface(IID_IDbFont))->GetFont()));
  EXPECT_TRUE(GetUpdateRect(ListWindow(), nullptr, FALSE));
  RECT second{};
  SendMessageA(ListWindow(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(second.top, after);
}

// Lines on a form: drawn by the form itself, first among its controls.
class FormLineWindow : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false; f.text = \"Rules\"; f.width = 24; f.height = 8; f.color = \"BtnText/BtnFace\"");
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  // Whether the surface row `y` of the client area is `pixel` from x to x + width.
  static bool RowIs(const Surface &picture, POINT origin, int x, int y, int width, uint32_t pixel) {
    for (int i = 0; i < width; ++i)
      if (picture.Get(origin.x + x + i, origin.y + y) != pixel) return false;
    return true;
  }
  // The client area's corner inside the window's picture.
  // The corner of the surface the lines are drawn on, in the window's
  // picture.
  POINT ClientOrigin() {
    POINT corner{0, 0};
    ClientToScreen(form->SurfaceWindow(), &corner);
    RECT window{};
    GetWindowRect(form->m_hWnd, &window);
    return POINT{corner.x - window.left, corner.y - window.top};
  }
};

TEST_F(FormLineWindow, ANewLineIsDrawnFirstInWindowTextOverAWhiteLine) {
  Run("b = new Button(f, \"ok\"); b.text = \"OK\"; b.left = 12; b.top = 4");
  Run("r = new Rule(f); r.top = 2");
  auto *line = dynamic_cast<COrvikLine *>(form->GetControl(1));
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->IsShown());
  EXPECT_EQ(Run("f.open()"), "");
  EXPECT_EQ(form->GetControl(0), line) << "the line goes ahead of the button";
  EXPECT_TRUE(line->IsShown());
  session.Pump();
  auto picture = CaptureWindow(form->m_hWnd);
  const POINT origin = ClientOrigin();
  const RECT place = line->PixelRect();
  const int length = 8 * form->GetCharWidth();
  EXPECT_EQ(place.right - place.left, length);
  // Two pixels of window text (the pen's round ends aside), then the white
  // line under them.
  EXPECT_TRUE(RowIs(*picture, origin, place.left + 1, place.top - 1, length - 2, 0x000000));
  EXPECT_TRUE(RowIs(*picture, origin, place.left, place.top, length, 0x000000));
  EXPECT_TRUE(RowIs(*picture, origin, place.left, place.top + 1, length, kWhitePixel));
  ExpectGolden(*picture, "server/testdata/form_rule.png", GoldenTolerance{8, 0.01});
}

// In a form window a rule's width and height are what its pixels span,
// and setting them changes nothing.
TEST_F(FormLineWindow, InAWindowTheWidthAndHeightAreTheLinesSpan) {
  Run("r = new Rule(f); r.left = 2; r.top = 2; r.right = 10");
  auto *line = dynamic_cast<COrvikLine *>(form->GetControl(0));
  ASSERT_NE(line, nullptr);
  line->Bottom(3, 1);
  EXPECT_EQ(Run("f.open()"), "");
  const long double width = form->PixelsToUnitsX(form->UnitsToPixelsX(10) - form->UnitsToPixelsX(2));
  const long double height = form->PixelsToUnitsY(form->UnitsToPixelsY(3) - form->UnitsToPixelsY(2));
  EXPECT_EQ(line->Width(0, 0), width);
  EXPECT_EQ(line->Height(0, 0), height);
  EXPECT_EQ(line->Width(20, 1), width);
  EXPECT_EQ(line->Height(5, 1), height);
  EXPECT_EQ(line->Right(0, 0), 10);
  EXPECT_EQ(line->Bottom(0, 0), 3);
  Run("f.close()");
}

TEST_F(FormLineWindow, AChangedLineLeavesNothingBehind) {
  Run("r = new Rule(f); r.top = 2; f.open()");
  auto *line = dynamic_cast<COrvikLine *>(form->GetControl(0));
  ASSERT_NE(line, nullptr);
  session.Pump();
  const POINT origin = ClientOrigin();
  const RECT before = line->PixelRect();
  const int length = 8 * form->GetCharWidth();
  Run("r.top = 5");
  session.Pump();
  auto moved = CaptureWindow(form->m_hWnd);
  const uint32_t face = moved->Get(origin.x + before.left, origin.y + before.top - 4);
  EXPECT_TRUE(RowIs(*moved, origin, before.left, before.top, length, face)) << "the old place is painted over";
  EXPECT_TRUE(RowIs(*moved, origin, before.left, line->PixelRect().top, length, 0x000000));
  // A pen outside 0 to 4 keeps the style but still redraws; a dotted pen
  // shows only at width 1.
  EXPECT_EQ(line->Pen(2, 1), 2);
  EXPECT_EQ(line->Pen(7, 1), 2);
  Run("r.size = 1");
  session.Pump();
  auto dotted = CaptureWindow(form->m_hWnd);
  EXPECT_FALSE(RowIs(*dotted, origin, before.left, line->PixelRect().top, length, 0x000000));
  EXPECT_EQ(Run("r.size = -1"), Error(192));
  // A released line goes from the form's surface.
  const int row = line->PixelRect().top;
  Run("r.release(); r = null");
  session.Pump();
  auto gone = CaptureWindow(form->m_hWnd);
  EXPECT_TRUE(RowIs(*gone, origin, before.left, row, length, face));
}

TEST_F(FormLineWindow, ALineShowsOnlyOnItsPage) {
  Run("r = new Rule(f); r.top = 2; r.pageno = 2; f.open()");
  auto *line = dynamic_cast<COrvikLine *>(form->GetControl(0));
  ASSERT_NE(line, nullptr);
  session.Pump();
  const POINT origin = ClientOrigin();
  const int length = 8 * form->GetCharWidth();
  const int top = line->PixelRect().top;
  auto firstPage = CaptureWindow(form->m_hWnd);
  const uint32_t face = firstPage->Get(origin.x + 1, origin.y + top - 4);
  EXPECT_TRUE(RowIs(*firstPage, origin, 0, top, length, face));
  Run("f.pageno = 2");
  session.Pump();
  EXPECT_TRUE(RowIs(*CaptureWindow(form->m_hWnd), origin, 0, top, length, 0x000000));
}

// Painted for a zoomed picture of the form, the line's pixels scale to the
// zoom's device pixels per form unit.
TEST_F(FormLineWindow, PaintedAtAZoomTheLineScalesWithIt) {
  Run("r = new Rule(f); r.left = 1; r.top = 2; f.open()");
  auto *line = dynamic_cast<COrvikLine *>(form->GetControl(0));
  ASSERT_NE(line, nullptr);
  session.Pump();
  const RECT place = line->PixelRect();
  ASSERT_GT(place.left, 4);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int width = 2 * place.right + 20, height = 2 * place.top + 20;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  line->SetPaintInfo(nullptr, 2.0L * form->GetCharWidth(), 2.0L * form->GetRowHeight());
  line->Paint(dc, 1);
  line->ClearPaintInfo();
  EXPECT_EQ(GetPixel(dc, place.left + place.right, 2 * place.top), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2 * place.right - 3, 2 * place.top), RGB(0, 0, 0)) << "twice as long";
  // (the wide pen's round end reaches a little before its end)
  EXPECT_EQ(GetPixel(dc, 2 * place.left - 5, 2 * place.top), RGB(128, 128, 128)) << "and twice as far in";
  EXPECT_EQ(GetPixel(dc, place.left + place.right, place.top), RGB(128, 128, 128));
  // Unzoomed, the same painting lies at the form's pixels.
  line->Paint(dc, 0);
  EXPECT_EQ(GetPixel(dc, (place.left + place.right) / 2, place.top), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(FormLineWindow, LinesAlreadyLeadingKeepTheirPlaces) {
  Run("r1 = new Rule(f, \"first\"); b = new Button(f, \"ok\"); r2 = new Rule(f, \"second\")");
  ASSERT_EQ(form->GetControlCount(), 3);
  COrvikPanelObject *first = form->GetControl(0), *button = form->GetControl(1), *second = form->GetControl(2);
  Run("f.open()");
  EXPECT_EQ(form->GetControl(0), first) << "a line already ahead of the windowed controls stays there";
  EXPECT_EQ(form->GetControl(1), second);
  EXPECT_EQ(form->GetControl(2), button);
}

}  // namespace
