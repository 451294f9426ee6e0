// The list view as its users meet it: rows and columns where the views put
// them, selection and focus changes heard by the parent in order, clicks,
// keys and drags through the input path, parent-supplied texts, sorting and
// scrolling, and the pictures of each view.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/scroll_bar.h"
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

// Drives real list windows with messages and injected input, then checks the answers, the
// notifications the parent hears and captured pictures. ListHost is the parent's window procedure:
// it writes notifications as short strings into listHeard, and the flags beside it steer its
// answers. The fixture resets that shared state and makes a host window before each test, and its
// helpers wrap the list view messages. A test clears listHeard just before the step it wants to
// check, so an expected list holds what was heard since then.
std::vector<std::string> listHeard;
// While set, the parent answers LVN_ITEMCHANGING with TRUE, which refuses the change.
bool refuseListChange = false;
// While set, the parent's answer to LVN_DELETEALLITEMS is TRUE, which asks for no note per item.
bool spareDeleteNotes = false;
// How often the parent was asked for a text or picture; it shows whether an earlier answer was
// kept.
int displayAsks = 0;
bool keepDisplayAnswer = false;

// Turns the two state bits into letters, so "changing 1 ->SF" says that item 1 is about to go from
// neither to selected and focused. Other bits are left out.
std::string StateWord(UINT state) {
  std::string word;
  if (state & LVIS_SELECTED) word += "S";
  if (state & LVIS_FOCUSED) word += "F";
  return word.empty() ? "-" : word;
}

LRESULT CALLBACK ListHost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return DefWindowProcA(hwnd, message, wParam, lParam);
  const auto *header = reinterpret_cast<const NMHDR *>(lParam);
  // NMLISTVIEW begins with an NMHDR, so both pointers may look at the same address. The longer one
  // is read only under codes that carry its fields.
  const auto *nm = reinterpret_cast<const NMLISTVIEW *>(lParam);
  switch (header->code) {
    case LVN_ITEMCHANGING:
      listHeard.push_back("changing " + std::to_string(nm->iItem) + " " + StateWord(nm->uOldState) + ">" +
                          StateWord(nm->uNewState));
      return refuseListChange;
    case LVN_ITEMCHANGED:
      listHeard.push_back("changed " + std::to_string(nm->iItem) + " " + StateWord(nm->uOldState) + ">" +
                          StateWord(nm->uNewState));
      return 0;
    case LVN_INSERTITEM: listHeard.push_back("insert " + std::to_string(nm->iItem)); return 0;
    case LVN_DELETEITEM:
      // The item's data is noted as well, since it tells which item went even after indexes have
      // moved.
      listHeard.push_back("delete " + std::to_string(nm->iItem) + " data " + std::to_string(nm->lParam));
      return 0;
    case LVN_DELETEALLITEMS: listHeard.push_back("delete all"); return spareDeleteNotes;
    case LVN_COLUMNCLICK: listHeard.push_back("column " + std::to_string(nm->iSubItem)); return 0;
    case LVN_BEGINDRAG: listHeard.push_back("drag " + std::to_string(nm->iItem)); return 0;
    // Keys and focus changes are answered but not written down, so the expected lists have no
    // entries for them.
    case LVN_KEYDOWN: return 0;
    case NM_CLICK: listHeard.push_back("click"); return 0;
    case NM_DBLCLK: listHeard.push_back("double click"); return 0;
    case NM_RETURN: listHeard.push_back("return"); return 0;
    case NM_RCLICK: listHeard.push_back("right click"); return 0;
    case NM_SETFOCUS:
    case NM_KILLFOCUS: return 0;
    case LVN_GETDISPINFOA: {
      auto *info = reinterpret_cast<NMLVDISPINFOA *>(lParam);
      ++displayAsks;
      // The text goes into the buffer the list supplied, cut to its size, and names the place
      // asked for, as in "row 0 col 1".
      if (info->item.mask & LVIF_TEXT)
        snprintf(info->item.pszText, size_t(info->item.cchTextMax), "row %d col %d", info->item.iItem,
                 info->item.iSubItem);
      if (info->item.mask & LVIF_IMAGE) info->item.iImage = info->item.iItem % 2;
      // Tells the list to store the answer, after which it need not ask again.
      if (keepDisplayAnswer) info->item.mask |= LVIF_DI_SETITEM;
      return 0;
    }
  }
  return 0;
}

// Pictures of n 16 x 16 (or 32 x 32) images on purple: a framed square in
// a colour of its own.
HIMAGELIST ListPictures(int n, int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, n, 0);
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, size * n, size);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, size * n, size};
  HBRUSH purple = CreateSolidBrush(RGB(128, 0, 128));
  FillRect(dc, &all, purple);
  DeleteObject(purple);
  for (int k = 0; k < n; ++k) {
    // Two pixels of purple are left around each square; they turn transparent below. Even pictures
    // are blue and odd ones orange, so a swapped image shows in the goldens.
    RECT square{size * k + 2, 2, size * (k + 1) - 2, size - 2};
    HBRUSH colour = CreateSolidBrush(RGB(k % 2 ? 255 : 0, 128, k % 2 ? 0 : 255));
    FillRect(dc, &square, colour);
    DeleteObject(colour);
    FrameRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // The strip has to leave the DC before it is added, because a bitmap can be selected into only
  // one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ImageList_AddMasked(list, strip, RGB(128, 0, 128));
  // The image list has its own copy of the pixels by now, so the strip can go.
  DeleteObject(strip);
  return list;
}

class ListViewTest : public ::testing::Test {
 protected:
  // The flags and the record are globals, so they are reset here or one test's settings would
  // reach the next.
  void SetUp() override {
    InitCommonControls();
    listHeard.clear();
    refuseListChange = spareDeleteNotes = keepDisplayAnswer = false;
    displayAsks = 0;
    host_ = CreateWindowExA(0, "ListHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    DestroyWindow(host_);
    session_.Pump();
  }
  HWND List(DWORD style, int w, int h) {
    // The client edge takes two pixels on each side, so a list made 260 wide has 256 inside. The
    // expected positions below count on that.
    return CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, host_,
                           reinterpret_cast<HMENU>(UINT_PTR(216)), nullptr, nullptr);
  }
  // The default index lies far past any count used here, and an index past the end appends. The
  // result is the index the item really got.
  int Add(HWND list, const char *text, int image = 0, LPARAM data = 0, int at = 1 << 20) {
    LVITEMA item{LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, at, 0, 0, 0, const_cast<LPSTR>(text), 0, image, data, 0};
    return int(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  }
  void Column(HWND list, int at, const char *text, int width, int fmt = LVCFMT_LEFT) {
    // The position serves as the sub-item number too, so column 1 shows sub-item 1.
    LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM, fmt, width, const_cast<LPSTR>(text), 0, at};
    ASSERT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, at, reinterpret_cast<LPARAM>(&column)), at);
  }
  void SubText(HWND list, int item, int sub, const char *text) {
    LVITEMA in{0, 0, sub, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&in)));
  }
  RECT ItemRect(HWND list, int item, int code) {
    // LVM_GETITEMRECT reads the wanted LVIR_ code from the left field and then overwrites the
    // whole rectangle.
    RECT r{code, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  std::string Text(HWND list, int item, int sub = 0) {
    // Starts empty, so a message that writes nothing reads back as an empty string.
    char buffer[64] = "";
    LVITEMA in{0, 0, sub, 0, 0, buffer, int(sizeof buffer), 0, 0, 0};
    SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&in));
    return buffer;
  }
  UINT StateOf(HWND list, int item) {
    return UINT(SendMessageA(list, LVM_GETITEMSTATE, item, LVIS_SELECTED | LVIS_FOCUSED));
  }

  // Declared first, so the session exists before the window class is set up and outlives it at the
  // end.
  WindowTestSession session_;
  TestWindowClass hostClass_{"ListHost", ListHost};
  HWND host_ = nullptr;
};

// A file list in report view: the rows, the cells and the header lie where a
// table says; a click on a header asks the caller to sort, and the sort by
// callback reorders rows with their sub-items and states.
TEST_F(ListViewTest, AReportPutsRowsUnderItsHeaderAndSortsByTheCallersComparison) {
  HWND list = List(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 360, 160);
  // The 16-pixel pictures set the row height, so the positions in the tables below depend on them.
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ListPictures(2, 16)));
  Column(list, 0, "Name", 120);
  Column(list, 1, "Size", 60, LVCFMT_RIGHT);
  Column(list, 2, "Type", 100);
  const struct {
    const char *name, *size, *type;
  } files[] = {{"customer.dbf", "12 KB", "Table"}, {"orders.dbf", "240 KB", "Table"}, {"invoice.wfm", "3 KB", "Form"},
               {"a very long file name that will not fit.txt", "1 KB", "Text"}};
  for (int k = 0; k < 4; ++k) {
    // The data, 100 to 103, records the original place of each file; the comparison further down
    // finds its sizes by it.
    EXPECT_EQ(Add(list, files[k].name, k % 2, 100 + k), k);
    SubText(list, k, 1, files[k].size);
    SubText(list, k, 2, files[k].type);
  }
  // Setting the sub-item texts tells the parent nothing, so only the insertions are heard.
  EXPECT_EQ(listHeard, (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "insert 3"}));
  listHeard.clear();

  // Rows are 17 pixels (16-pixel pictures plus one) under a 19-pixel header.
  const struct {
    // Tops follow 19 + 17 * item, so item 3 starts at 70. The 16-pixel icon comes first and the
    // label takes the rest of the 120-pixel column; the bounds reach 120 + 60 + 100 = 280.
    int item, code;
    RECT expected;
  } rects[] = {
      {0, LVIR_BOUNDS, {0, 19, 280, 36}},  {0, LVIR_ICON, {0, 19, 16, 36}},
      {0, LVIR_LABEL, {16, 19, 120, 36}},  {2, LVIR_BOUNDS, {0, 53, 280, 70}},
      {3, LVIR_SELECTBOUNDS, {0, 70, 120, 87}},
  };
  for (const auto &row : rects) {
    const RECT r = ItemRect(list, row.item, row.code);
    EXPECT_TRUE(EqualRect(&r, &row.expected)) << "item " << row.item << " code " << row.code << ": " << r.left << ","
                                              << r.top << "," << r.right << "," << r.bottom;
  }
  // This message takes its code in left and the sub-item in top. Column 1 runs from 120 to 180,
  // and row 2 from 53 to 70.
  RECT cell{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&cell)));
  EXPECT_TRUE(EqualRect(&cell, std::data({RECT{120, 53, 180, 70}})));
  // The point lies in row (60 - 19) / 17 = 2 and in column 1.
  LVHITTESTINFO hit{POINT{150, 60}, 0, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);  // sub-items do not select
  EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  hit.pt = POINT{30, 40};
  EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMLABEL));

  // A click on "Size" asks for a sort; a press that leaves the header
  // before the release asks nothing.
  session_.Click(list, POINT{150, 8});
  POINT from{150, 8}, away{150, 100};
  ClientToScreen(list, &from);
  ClientToScreen(list, &away);
  // Lets the double-click time pass, so the next press counts as a new one.
  session_.Advance(1000);
  InjectMouseMove(from);
  InjectMouseButton(VK_LBUTTON, true, from);
  InjectMouseMove(away);
  InjectMouseButton(VK_LBUTTON, false, away);
  session_.Pump();
  // One entry for two presses: the click was reported and the press released at y = 100 was not.
  EXPECT_EQ(listHeard, (std::vector<std::string>{"column 1"}));

  // The caller sorts by size, descending, through the items' data.
  session_.Advance(1000);
  session_.Click(list, POINT{30, 40});  // orders.dbf
  listHeard.clear();
  ASSERT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0,
                           reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) -> int {
                             // Data less 100 indexes the sizes, and b minus a puts the largest
                             // first: 240, 12, 3, 1.
                             static const int sizes[] = {12, 240, 3, 1};
                             return sizes[b - 100] - sizes[a - 100];
                           })));
  const char *sorted[] = {"orders.dbf", "customer.dbf", "invoice.wfm", "a very long file name that will not fit.txt"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Text(list, k), sorted[k]);
  EXPECT_EQ(Text(list, 0, 1), "240 KB");
  // The clicked row was at index 1 and is now at 0; its selection and focus went with it.
  EXPECT_EQ(StateOf(list, 0), UINT(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
  EXPECT_TRUE(listHeard.empty());  // sorting changes no state

  // Dragging the divider after "Name" widens it; the columns behind move.
  POINT divider{120, 8}, wider{160, 8};
  ClientToScreen(list, &divider);
  ClientToScreen(list, &wider);
  session_.Advance(1000);
  InjectMouseMove(divider);
  InjectMouseButton(VK_LBUTTON, true, divider);
  InjectMouseMove(wider);
  InjectMouseButton(VK_LBUTTON, false, wider);
  session_.Pump();
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 160);
  cell = RECT{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&cell)));
  EXPECT_EQ(cell.left, 160);
  // Back to the width the golden picture was taken with.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 120);

  // The highlight colours and the focus frame are drawn only while the list has the focus.
  SetFocus(list);
  session_.Pump();
  ExpectGolden(*CaptureWindow(list), "platform/win32/comctl/testdata/list_view_report.png", {48, 0.005});
  DestroyWindow(list);
}

// Every change of selection and focus is asked and then told, in the order
// a user's clicks and keys make them; a refusal keeps the old state.
TEST_F(ListViewTest, ClicksAndKeysMoveSelectionAndFocusWithTheParentsConsent) {
  HWND list = List(LVS_REPORT | LVS_SINGLESEL, 300, 200);
  Column(list, 0, "Table", 200);
  for (const char *name : {"animals", "biolife", "clients", "country", "customer"}) Add(list, name);
  listHeard.clear();
  const RECT second = ItemRect(list, 1, LVIR_LABEL);
  session_.Click(list, POINT{second.left + 5, second.top + 3});
  // The question comes before the report, and the click itself comes after both.
  EXPECT_EQ(listHeard, (std::vector<std::string>{"changing 1 ->SF", "changed 1 ->SF", "click"}));
  listHeard.clear();
  session_.Key(VK_DOWN);
  // The old item loses its selection first. Item 2 is then asked about, and item 1 gives up the
  // focus between that question and the report of item 2's change.
  EXPECT_EQ(listHeard, (std::vector<std::string>{"changing 1 SF>F", "changed 1 SF>F", "changing 2 ->SF",
                                                 "changing 1 F>-", "changed 1 F>-", "changed 2 ->SF"}));
  // Refused, nothing moves.
  listHeard.clear();
  refuseListChange = true;
  session_.Key(VK_END);
  // Both ends are checked: the old item keeps its state and the last item gains none.
  EXPECT_EQ(StateOf(list, 2), UINT(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(StateOf(list, 4), 0u);
  refuseListChange = false;

  // Each move starts where the one before ended. VK_NEXT goes from 0 to 4 because all five rows
  // fit on a page, and two VK_UP lead to 2. "b" is found at 1 by wrapping round from 4, "co"
  // passes over "clients" to reach 3, and "z" matches nothing, so 3 stays.
  const struct {
    std::vector<BYTE> keys;
    std::string typed;
    int selected;
  } moves[] = {
      {{VK_END}, "", 4},   {{VK_HOME}, "", 0}, {{VK_NEXT}, "", 4},  {{VK_UP, VK_UP}, "", 2},
      {{}, "cu", 4},       {{}, "b", 1},       {{}, "co", 3},       {{}, "z", 3},
  };
  for (const auto &move : moves) {
    session_.Advance(2000);  // each search starts afresh
    for (BYTE key : move.keys) session_.Key(key);
    if (!move.typed.empty()) session_.Type(move.typed);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), move.selected) << move.typed;
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), move.selected) << move.typed;
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  }
  listHeard.clear();
  session_.Key(VK_RETURN);
  session_.Advance(1000);
  // Item 3 is still selected and focused from the last move, so the clicks bring no state changes.
  const RECT fourth = ItemRect(list, 3, LVIR_LABEL);
  session_.Click(list, POINT{fourth.left + 5, fourth.top + 3});
  // No time passes between the two clicks, which makes the second a double click; it is reported
  // in place of another "click".
  session_.Click(list, POINT{fourth.left + 5, fourth.top + 3});
  EXPECT_EQ(listHeard, (std::vector<std::string>{"return", "click", "double click"}));
  // A click below the rows clears the selection and keeps the focus.
  listHeard.clear();
  session_.Advance(1000);
  // Without pictures the rows are 13 pixels high, so five of them end at 19 + 65 = 84, well above
  // this point.
  session_.Click(list, POINT{50, 150});
  EXPECT_EQ(listHeard, (std::vector<std::string>{"changing 3 SF>F", "changed 3 SF>F", "click"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  DestroyWindow(list);
}

TEST_F(ListViewTest, SeveralSelectWithShiftAndControlAndAPressThatMovesStartsADrag) {
  HWND list = List(LVS_LIST, 300, 100);
  for (int k = 0; k < 12; ++k) Add(list, ("item" + std::to_string(k)).c_str());
  const RECT r2 = ItemRect(list, 2, LVIR_LABEL), r5 = ItemRect(list, 5, LVIR_LABEL), r7 = ItemRect(list, 7, LVIR_LABEL);
  // The plain click selects item 2 and leaves it as the start of the range that the shift click
  // then extends.
  session_.Click(list, POINT{r2.left + 3, r2.top + 3});
  POINT at5{r5.left + 3, r5.top + 3}, at7{r7.left + 3, r7.top + 3};
  ClientToScreen(list, &at5);
  ClientToScreen(list, &at7);
  session_.Advance(1000);
  // The modifier goes down before the press and up after the release, so it is held for the whole
  // click. Shift selects 2 to 5; control then adds 7 without dropping them.
  InjectKey(VK_SHIFT, true);
  InjectMouseMove(at5);
  InjectMouseButton(VK_LBUTTON, true, at5);
  InjectMouseButton(VK_LBUTTON, false, at5);
  InjectKey(VK_SHIFT, false);
  session_.Pump();
  session_.Advance(1000);
  InjectKey(VK_CONTROL, true);
  InjectMouseMove(at7);
  InjectMouseButton(VK_LBUTTON, true, at7);
  InjectMouseButton(VK_LBUTTON, false, at7);
  InjectKey(VK_CONTROL, false);
  session_.Pump();
  std::vector<int> selected;
  // The search starts after the index it is given, so -1 begins at the first item and each result
  // leads to the next until -1 ends the walk.
  for (int k = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); k >= 0;
       k = int(SendMessageA(list, LVM_GETNEXTITEM, k, LVNI_SELECTED)))
    selected.push_back(k);
  EXPECT_EQ(selected, (std::vector<int>{2, 3, 4, 5, 7}));

  // A press on item 4 that moves past the drag square tells the parent.
  listHeard.clear();
  const RECT r4 = ItemRect(list, 4, LVIR_LABEL);
  // The pointer moves 17 pixels sideways while the button is down.
  POINT press{r4.left + 3, r4.top + 3}, moved{r4.left + 20, r4.top + 3};
  ClientToScreen(list, &press);
  ClientToScreen(list, &moved);
  session_.Advance(1000);
  InjectMouseMove(press);
  InjectMouseButton(VK_LBUTTON, true, press);
  InjectMouseMove(moved);
  InjectMouseButton(VK_LBUTTON, false, moved);
  session_.Pump();
  ASSERT_FALSE(listHeard.empty());
  // The last entry is checked rather than the whole list, since the press may report selection
  // changes first. The release after a drag must not count as a click.
  EXPECT_EQ(listHeard.back(), "drag 4");
  EXPECT_EQ(std::count(listHeard.begin(), listHeard.end(), "click"), 0);
  DestroyWindow(list);
}

// The list view fills columns top to bottom; when they overflow the window
// a horizontal bar scrolls by whole columns, and the keys follow the layout.
TEST_F(ListViewTest, AListFillsColumnsAndScrollsSidewaysWhenTheyOverflow) {
  HWND list = List(LVS_LIST | LVS_SINGLESEL, 260, 120);
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ListPictures(2, 16)));
  // An empty list needs no bar; the check after the insertions shows that the items brought it.
  EXPECT_FALSE(GetWindowLongPtrA(list, GWL_STYLE) & WS_HSCROLL);
  for (int k = 0; k < 20; ++k) Add(list, ("TABLE" + std::to_string(k) + ".DBF").c_str(), k % 2);
  EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
  // The count per page is whole rows times whole columns, so dividing by the columns in 256 pixels
  // gives back the rows.
  const int rows = int(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0)) /
                   std::max(1, 256 / int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0)));
  RECT client;
  GetClientRect(list, &client);
  // A list has no header, so its rows start at the top of the client area, which the bar has
  // already made shorter.
  EXPECT_EQ(rows, client.bottom / 17);
  const int width = int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  // The item whose index equals the row count is the first one of the second column.
  const RECT next = ItemRect(list, rows, LVIR_BOUNDS);
  EXPECT_EQ(next.left, width);  // the next column starts one column width over
  EXPECT_EQ(next.top, 0);

  SetFocus(list);
  session_.Key(VK_HOME);
  // One column to the right is a full column of items further on, so the focus goes from 0 to the
  // row count.
  session_.Key(VK_RIGHT);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), rows);
  session_.Key(VK_END);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 19);
  // The last item is in view: its column is the last shown.
  const RECT last = ItemRect(list, 19, LVIR_BOUNDS);
  EXPECT_GE(last.left, 0);
  EXPECT_LE(last.left + width, client.right + width);
  EXPECT_GT(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  // The top index is an item, while the bar counts columns; dividing by the rows turns one into
  // the other.
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), int(SendMessageA(list, LVM_GETTOPINDEX, 0, 0)) / rows);
  session_.Pump();
  ExpectGolden(*CaptureWindow(list), "platform/win32/comctl/testdata/list_view_list.png", {48, 0.005});
  // The bar's page moves back to the start.
  SendMessageA(list, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  DestroyWindow(list);
}

TEST_F(ListViewTest, IconViewsLayItemsOnAGridAndLabelsWrapUnderLargeIcons) {
  HWND list = List(LVS_ICON | LVS_AUTOARRANGE, 260, 180);
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(ListPictures(2, 32)));
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ListPictures(2, 16)));
  const char *names[] = {"Customer", "Orders", "Sales by month", "Items", "Vendors"};
  for (int k = 0; k < 5; ++k) Add(list, names[k], k % 2);
  // Gives the focus a known place in the top row, from which VK_DOWN starts below. The index
  // travels in wParam and the new bits in the structure.
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(std::data({LVITEMA{0, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0, 0}})));
  // 75-pixel cells: three to a row in 256 pixels.
  const struct {
    int item;
    POINT cell;
  } grid[] = {{0, {0, 0}}, {1, {75, 0}}, {2, {150, 0}}, {3, {0, 75}}, {4, {75, 75}}};
  for (const auto &g : grid) {
    const RECT icon = ItemRect(list, g.item, LVIR_ICON);
    // Centred in the cell, 43 / 2 = 21 pixels in, and two pixels down from its top.
    EXPECT_EQ(icon.left, g.cell.x + (75 - 32) / 2) << g.item;
    EXPECT_EQ(icon.top, g.cell.y + 2) << g.item;
  }
  const RECT shortLabel = ItemRect(list, 0, LVIR_LABEL), longLabel = ItemRect(list, 2, LVIR_LABEL);
  // With a line height h, one line takes h + 2 and two take 2h + 2, which is twice the first less
  // 2.
  EXPECT_EQ(longLabel.bottom - longLabel.top, 2 * (shortLabel.bottom - shortLabel.top) - 2);  // two lines
  EXPECT_LE(longLabel.right - longLabel.left, 75);
  // The second cell starts at 75 and its icon covers 96 to 128 across and 2 to 34 down, so this
  // point is well inside it.
  LVHITTESTINFO hit{POINT{75 + 37, 20}, 0, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMICON));
  SetFocus(list);
  session_.Key(VK_DOWN);  // one row down the grid
  // With three cells to a row, the item below 1 is 4.
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 4);
  session_.Pump();
  ExpectGolden(*CaptureWindow(list), "platform/win32/comctl/testdata/list_view_icons.png", {48, 0.005});

  // The same items as small icons go across, then down.
  SetWindowLongPtrA(list, GWL_STYLE, (GetWindowLongPtrA(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_SMALLICON);
  // Item 1 is the second cell of the first row, so its left edge is the cell width. Item perRow
  // then has to start the second row, one 17-pixel row down.
  const int cell = int(ItemRect(list, 1, LVIR_BOUNDS).left);
  EXPECT_GT(cell, 0);
  const int perRow = 256 / cell;
  EXPECT_EQ(ItemRect(list, perRow, LVIR_BOUNDS).top, 17);
  EXPECT_EQ(ItemRect(list, perRow, LVIR_BOUNDS).left, 0);
  session_.Pump();
  ExpectGolden(*CaptureWindow(list), "platform/win32/comctl/testdata/list_view_small_icons.png", {48, 0.005});
  DestroyWindow(list);
}

// Texts the parent keeps are asked for when needed; deletions are told
// item by item unless the parent declines; a sorted list places by label.
TEST_F(ListViewTest, ParentTextsDeletionsSortedInsertsAndSearches) {
  HWND list = List(LVS_REPORT, 300, 120);
  Column(list, 0, "Name", 100);
  Column(list, 1, "Info", 100);
  // The text is a marker instead of a string: the list asks the parent for the label when it needs
  // one.
  LVITEMA item{LVIF_TEXT | LVIF_PARAM, 0, 0, 0, 0, LPSTR_TEXTCALLBACKA, 0, 0, 7, 0};
  ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  SubText(list, 0, 1, LPSTR_TEXTCALLBACKA);
  EXPECT_EQ(Text(list, 0), "row 0 col 0");
  EXPECT_EQ(Text(list, 0, 1), "row 0 col 1");
  // One ask for each read, and none for inserting the item or setting its sub-item.
  EXPECT_EQ(displayAsks, 2);
  keepDisplayAnswer = true;
  EXPECT_EQ(Text(list, 0), "row 0 col 0");
  EXPECT_EQ(Text(list, 0), "row 0 col 0");  // kept: not asked again
  // Two more reads brought only one more ask, because the first answer was stored.
  EXPECT_EQ(displayAsks, 3);

  // Bad indexes fail and change nothing.
  EXPECT_EQ(SendMessageA(list, LVM_DELETEITEM, 5, 0), FALSE);
  // Only an index past the end means "append"; a negative one is refused by insertion and by
  // change alike.
  LVITEMA bad{LVIF_TEXT, -1, 0, 0, 0, const_cast<LPSTR>("x"), 0, 0, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&bad)), -1);
  EXPECT_EQ(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&bad)), FALSE);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);

  Add(list, "second", 0, 8);
  listHeard.clear();
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
  // The announcement comes first, then a note for each item in order, with the data that belongs
  // to it.
  EXPECT_EQ(listHeard, (std::vector<std::string>{"delete all", "delete 0 data 7", "delete 1 data 8"}));
  Add(list, "third", 0, 9);
  listHeard.clear();
  spareDeleteNotes = true;
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(listHeard, (std::vector<std::string>{"delete all"}));
  DestroyWindow(list);

  HWND sorted = List(LVS_REPORT | LVS_SORTASCENDING, 300, 120);
  Column(sorted, 0, "Name", 100);
  // Every label is offered at index 0, but the sorted style overrides the place. Case is ignored,
  // as "customer" comes between "Animals" and "items".
  for (const char *name : {"Orders", "customer", "Animals", "items"}) Add(sorted, name, 0, 0, 0);
  const char *order[] = {"Animals", "customer", "items", "Orders"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Text(sorted, k), order[k]);
  LVITEMA parentText{LVIF_TEXT, 0, 0, 0, 0, LPSTR_TEXTCALLBACKA, 0, 0, 0, 0};
  // A label the parent would supply has no text to place it by, so a sorted list refuses it.
  EXPECT_EQ(SendMessageA(sorted, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&parentText)), -1);
  // The search begins after the start index: "cu" is at 1, so starting from 1 it is missed, while
  // LVFI_WRAP comes round to it again. LVFI_STRING wants the whole label in any case, so "ITEMS"
  // matches and "item" does not.
  const struct {
    UINT flags;
    const char *text;
    int start, found;
  } finds[] = {{LVFI_STRING, "ITEMS", -1, 2}, {LVFI_PARTIAL, "cu", -1, 1}, {LVFI_PARTIAL, "cu", 1, -1},
               {LVFI_PARTIAL | LVFI_WRAP, "cu", 1, 1}, {LVFI_STRING, "item", -1, -1}};
  for (const auto &f : finds) {
    LVFINDINFOA find{f.flags, f.text, 0, POINT{0, 0}, 0};
    EXPECT_EQ(SendMessageA(sorted, LVM_FINDITEMA, WPARAM(f.start), reinterpret_cast<LPARAM>(&find)), f.found)
        << f.text << " from " << f.start;
  }
  DestroyWindow(sorted);
}

// Works without pictures, so rows are 13 pixels, and takes the page size from the list itself
// because the bars change how many rows fit.
TEST_F(ListViewTest, AReportScrollsByRowsAndKeepsTheFocusedRowInView) {
  HWND list = List(LVS_REPORT | LVS_SINGLESEL, 200, 110);
  Column(list, 0, "Name", 150);
  Column(list, 1, "More", 150);
  for (int k = 0; k < 30; ++k) Add(list, ("row" + std::to_string(k)).c_str());
  const LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);  // 300 pixels of columns in under 200
  const int page = int(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
  RECT client;
  GetClientRect(list, &client);
  // Division drops the row cut off at the bottom, as the list's own count does.
  EXPECT_EQ(page, (client.bottom - 19) / 13);
  SetFocus(list);
  session_.Key(VK_HOME);
  session_.Key(VK_NEXT);
  // Page down from the first row stops at the last whole row shown, which needs no scrolling. One
  // more step down then scrolls by a single row.
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), page - 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  session_.Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 1);
  // With one row scrolled off, the item at index page fills the last whole place, so its bottom is
  // the header plus a page of rows.
  EXPECT_EQ(ItemRect(list, page, LVIR_BOUNDS).bottom, 19 + page * 13);
  SendMessageA(list, LVM_ENSUREVISIBLE, 29, FALSE);
  // Showing the last of 30 items leaves it at the bottom of a full page, so the top is 30 less the
  // page.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 30 - page);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 30 - page);
  // The distance is in pixels and a report moves by rows: -39 / 13 is three rows up, from 30 -
  // page to 27 - page.
  SendMessageA(list, LVM_SCROLL, 0, -13 * 3);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 27 - page);
  SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 30 - page);  // never past the last full page
  session_.Key(VK_RIGHT);  // sideways in a report
  EXPECT_GT(ItemRect(list, 0, LVIR_BOUNDS).left, -1000);
  // A negative left edge shows that the columns moved; the check before it keeps the move within
  // reason.
  EXPECT_LT(ItemRect(list, 0, LVIR_BOUNDS).left, 0);
  DestroyWindow(list);
}

// A user and a program working on one list at random, against a plain
// model of what the list must hold: items inserted anywhere (beyond the end
// means at the end), deleted (a bad index changes nothing), renamed,
// selected and focused one by one or all at once, moved with keys and
// sorted. After each step the list and the model agree on every item, and
// a single-selection list never has more than one item selected.
TEST_F(ListViewTest, RandomWorkAgreesWithAPlainModel) {
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single ? "single selection" : "several");
    struct Entry {
      std::string text;
      LPARAM data;
      UINT state;
    };
    std::vector<Entry> model;
    HWND list = List(LVS_REPORT | (single ? LVS_SINGLESEL : 0), 300, 200);
    Column(list, 0, "Name", 120);
    SetFocus(list);
    // Fixed seeds make each run take the same steps, so the step number in a failure can be
    // reached again.
    std::mt19937 random(single ? 7 : 11);
    // At least 1 below the line, so an empty model does not divide by zero.
    auto pick = [&](int below) { return int(random() % unsigned(std::max(1, below))); };
    auto changeModel = [&](int k, UINT state, UINT mask) {
      // Worked out before others are cleared, because the loops below clear this item too. Storing
      // it last puts its own bits back.
      const UINT now = (model[size_t(k)].state & ~mask) | (state & mask);
      // Only one item has the focus, so gaining it takes it from the rest. In a single-selection
      // list the next test does the same for the selection.
      if ((now & LVIS_FOCUSED) && !(model[size_t(k)].state & LVIS_FOCUSED))
        for (auto &e : model) e.state &= ~UINT(LVIS_FOCUSED);
      if (single && (now & LVIS_SELECTED) && !(model[size_t(k)].state & LVIS_SELECTED))
        for (auto &e : model) e.state &= ~UINT(LVIS_SELECTED);
      model[size_t(k)].state = now;
    };
    int serial = 0;
    for (int step = 0; step < 600; ++step) {
      const int n = int(model.size());
      switch (pick(8)) {
        case 0:
        case 1: {
          // Reaches up to two past the end: with 5 items, picks of 6 and 7 must both insert at 5.
          const int at = pick(n + 3);
          const std::string text = "t" + std::to_string(serial);
          // The serial number is also the item's data, so no two items tie in the sort below.
          EXPECT_EQ(Add(list, text.c_str(), 0, serial, at), std::min(at, n));
          model.insert(model.begin() + std::min(at, n), Entry{text, serial, 0});
          ++serial;
          break;
        }
        case 2: {
          // Runs from -1 to n, so a bad index at either end is tried along with the good ones.
          const int at = pick(n + 2) - 1;
          const bool valid = at >= 0 && at < n;
          EXPECT_EQ(SendMessageA(list, LVM_DELETEITEM, WPARAM(at), 0), valid ? TRUE : FALSE);
          if (valid) model.erase(model.begin() + at);
          break;
        }
        case 3: {
          if (n == 0) break;
          const int at = pick(n);
          const std::string text = "r" + std::to_string(step);
          SubText(list, at, 0, text.c_str());
          model[size_t(at)].text = text;
          break;
        }
        case 4: {
          const int at = pick(n + 1) - 1;  // -1: every item
          const UINT mask = pick(2) ? LVIS_SELECTED : (LVIS_SELECTED | LVIS_FOCUSED);
          const UINT state = pick(2) ? mask : 0;
          LVITEMA change{0, 0, 0, state, mask, nullptr, 0, 0, 0, 0};
          SendMessageA(list, LVM_SETITEMSTATE, WPARAM(at), reinterpret_cast<LPARAM>(&change));
          // For "every item" the model applies the change in index order, so a focus or a single
          // selection handed to all of them ends on the last one.
          if (at >= 0) changeModel(at, state, mask);
          else
            for (int k = 0; k < n; ++k) changeModel(k, state, mask);
          break;
        }
        case 5:
        case 6: {
          static const BYTE keys[] = {VK_UP, VK_DOWN, VK_HOME, VK_END};
          const BYTE key = keys[pick(4)];
          // Sent to an empty list as well, where the key must do no harm; the model then has
          // nothing to move.
          session_.Key(key);
          if (n == 0) break;
          int from = -1;
          for (int k = 0; k < n; ++k)
            if (model[size_t(k)].state & LVIS_FOCUSED) from = k;
          // Without a focused item any of these keys goes to the first one. Otherwise up and down
          // move by one, and a step off either end stays where it is.
          int to = from < 0 ? 0 : key == VK_HOME ? 0 : key == VK_END ? n - 1 : from + (key == VK_DOWN ? 1 : -1);
          if (to < 0 || to >= n) to = from;
          // No shift or control is held, so even a list that allows several selections is left
          // with just the one moved to.
          for (int k = 0; k < n; ++k)
            if (k != to) model[size_t(k)].state &= ~UINT(LVIS_SELECTED);
          changeModel(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
          break;
        }
        case 7: {
          // Both sides sort by data, largest first; since the numbers differ, there is one right
          // order.
          SendMessageA(list, LVM_SORTITEMS, 0,
                       reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) -> int { return int(b - a); }));
          std::stable_sort(model.begin(), model.end(), [](const Entry &a, const Entry &b) { return a.data > b.data; });
          break;
        }
      }
      // These checks end the test at the first difference, as every later step would build on a
      // model that no longer matches.
      ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), LRESULT(model.size())) << "step " << step;
      int selected = 0;
      for (int k = 0; k < int(model.size()); ++k) {
        ASSERT_EQ(Text(list, k), model[size_t(k)].text) << "step " << step << " item " << k;
        ASSERT_EQ(StateOf(list, k), model[size_t(k)].state) << "step " << step << " item " << k;
        selected += (model[size_t(k)].state & LVIS_SELECTED) != 0;
      }
      ASSERT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), selected) << "step " << step;
      if (single) ASSERT_LE(selected, 1) << "step " << step;
    }
    // The second round starts with a fresh list and an empty model.
    DestroyWindow(list);
  }
}

}  // namespace
