// The standard controls driven through the real input path: clicks and keys
// go through the queue, hit testing and TranslateMessage; state is read back
// through the controls' own messages and the notices their parent receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// A notice a control sent its parent: (control id, code).
using Notice = std::pair<int, int>;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, cls_.name(), "Controls", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    session_.Pump();
    TakeRecordedBeeps();
    EmptyClipboardText();
  }
  void TearDown() override {
    DestroyWindow(parent_);
    session_.Pump();
  }

  HWND Make(LPCSTR className, LPCSTR text, DWORD style, RECT r, int id) {
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   nullptr, nullptr);
    EXPECT_NE(control, nullptr) << className;
    return control;
  }

  // The WM_COMMAND notices the parent received since the last call.
  std::vector<Notice> TakeNotices() {
    std::vector<Notice> notices;
    for (const MessageRecorder::Entry &e : recorder_.entries())
      if (e.hwnd == parent_ && e.message == WM_COMMAND)
        notices.emplace_back(LOWORD(e.wParam), HIWORD(e.wParam));
    recorder_.Clear();
    return notices;
  }

  static std::string Text(HWND hwnd) {
    char text[256] = {0};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }

  static std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass cls_{"VelmoraControlsParent", MessageRecorder::Procedure};
  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, AClickAndTheSpaceBarPressEachButtonKindAsItsStyleSays) {
  struct Case {
    const char *name;
    DWORD style;
    int checkAfterClick;
    int checkAfterSpace;
  };
  const Case cases[] = {
      {"push", BS_PUSHBUTTON, 0, 0},
      {"default push", BS_DEFPUSHBUTTON, 0, 0},
      {"check box", BS_CHECKBOX, 0, 0},
      {"auto check box", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
      {"three states", BS_3STATE, 0, 0},
      {"auto three states", BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},
      {"radio", BS_RADIOBUTTON, 0, 0},
      {"auto radio", BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
      {"owner drawn", BS_OWNERDRAW, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND button = Make("BUTTON", "&Press", c.style | WS_TABSTOP, {10, 10, 110, 40}, 7);
    TakeNotices();
    session_.Click(button, {20, 10});
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.checkAfterClick);
    session_.Key(VK_SPACE);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.checkAfterSpace);
    EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{7, BN_CLICKED}, {7, BN_CLICKED}}));
    // A press released outside the button is no click (after the double-click
    // time, so that the press is a press of its own).
    session_.Advance(1000);
    POINT inside{20, 10}, outside{300, 200};
    ClientToScreen(button, &inside);
    ClientToScreen(button, &outside);
    InjectMouseButton(VK_LBUTTON, true, inside);
    InjectMouseMove(outside);
    InjectMouseButton(VK_LBUTTON, false, outside);
    session_.Pump();
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.checkAfterSpace);
    EXPECT_TRUE(TakeNotices().empty());
    DestroyWindow(button);
  }
}

TEST_F(ControlsTest, AnAutomaticRadioGroupChecksOneButtonAtATime) {
  HWND a = Make("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 100, 30}, 1);
  HWND b = Make("BUTTON", "B", BS_AUTORADIOBUTTON, {10, 40, 100, 60}, 2);
  HWND c = Make("BUTTON", "C", BS_AUTORADIOBUTTON, {10, 70, 100, 90}, 3);
  HWND other = Make("BUTTON", "Other group", BS_AUTORADIOBUTTON | WS_GROUP, {10, 100, 100, 120}, 4);
  auto checks = [&] {
    std::vector<LRESULT> state;
    for (HWND h : {a, b, c, other}) state.push_back(SendMessageA(h, BM_GETCHECK, 0, 0));
    return state;
  };
  session_.Click(other, {5, 5});
  session_.Click(b, {5, 5});
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 0, 1}));
  session_.Click(c, {5, 5});
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 0, 1, 1}));
  session_.Click(a, {5, 5});
  EXPECT_EQ(checks(), (std::vector<LRESULT>{1, 0, 0, 1}));
}

TEST_F(ControlsTest, GroupBoxesAndDisabledButtonsTakeNoClicks) {
  HWND group = Make("BUTTON", "Group", BS_GROUPBOX, {10, 10, 200, 100}, 1);
  HWND disabled = Make("BUTTON", "Off", BS_AUTOCHECKBOX | WS_DISABLED, {220, 10, 300, 30}, 2);
  TakeNotices();
  session_.Click(group, {50, 50});
  session_.Click(disabled, {5, 5});
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(SendMessageA(disabled, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  // A button the group box frames, below it among its siblings, takes the
  // click through the box.
  HWND framed = Make("BUTTON", "In", BS_AUTORADIOBUTTON, {20, 30, 120, 50}, 3);
  session_.Click(framed, {5, 5});
  EXPECT_EQ(SendMessageA(framed, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{3, BN_CLICKED}}));
}

TEST_F(ControlsTest, AnEditFollowsAScriptOfTypingSelectingCuttingPastingAndUndoing) {
  HWND edit = Make("EDIT", "", ES_AUTOHSCROLL | WS_BORDER, {10, 10, 300, 34}, 5);
  SetFocus(edit);
  struct Step {
    const char *action;
    std::string text;
    std::pair<DWORD, DWORD> selection;
    bool modified;
  };
  auto check = [&](const Step &step) {
    SCOPED_TRACE(step.action);
    EXPECT_EQ(Text(edit), step.text);
    EXPECT_EQ(Selection(edit), step.selection);
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0) != 0, step.modified);
  };
  check({"empty", "", {0, 0}, false});
  session_.Type("Hello World");
  check({"typed", "Hello World", {11, 11}, true});
  session_.Key(VK_LEFT, {VK_CONTROL});
  session_.Key(VK_END, {VK_SHIFT});
  check({"Shift+End after a word left", "Hello World", {6, 11}, true});
  session_.Key('X', {VK_CONTROL});
  check({"cut", "Hello ", {6, 6}, true});
  session_.Key(VK_HOME, {VK_SHIFT});
  check({"Shift+Home", "Hello ", {0, 6}, true});
  session_.Key('V', {VK_CONTROL});
  check({"pasted over the selection", "World", {5, 5}, true});
  session_.Key('V', {VK_CONTROL});
  check({"pasted again", "WorldWorld", {10, 10}, true});
  EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  session_.Key('Z', {VK_CONTROL});
  check({"undone", "World", {5, 5}, true});
  session_.Key('Z', {VK_CONTROL});
  check({"undoing again redoes", "WorldWorld", {10, 10}, true});
  session_.Key(VK_BACK);
  check({"backspace", "WorldWorl", {9, 9}, true});
  SetWindowTextA(edit, "fresh");
  check({"WM_SETTEXT clears the modify flag", "fresh", {0, 0}, false});
  EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(ControlsTest, TheLimitRefusesExtraInputWithABeepAndANotice) {
  HWND edit = Make("EDIT", "", ES_AUTOHSCROLL, {10, 10, 300, 34}, 5);
  SendMessageA(edit, EM_LIMITTEXT, 5, 0);
  SetFocus(edit);
  TakeNotices();
  session_.Type("abcdefg");
  EXPECT_EQ(Text(edit), "abcde");
  EXPECT_EQ(TakeRecordedBeeps().size(), 2u);
  std::vector<Notice> notices = TakeNotices();
  EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{5, EN_MAXTEXT}), 2);
  EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{5, EN_CHANGE}), 5);
  // A paste is cut to the room left.
  SendMessageA(edit, EM_SETSEL, 1, 3);
  PutClipboardText("12345");
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "a12de");
}

TEST_F(ControlsTest, TypingFiltersByTheStyle) {
  struct Case {
    DWORD style;
    const char *typed;
    const char *kept;
    size_t beeps;
  } cases[] = {
      {ES_UPPERCASE, "aB1", "AB1", 0},
      {ES_LOWERCASE, "aB1", "ab1", 0},
      {ES_NUMBER, "4a2", "42", 1},
      {ES_READONLY, "xyz", "", 3},
  };
  for (const Case &c : cases) {
    HWND edit = Make("EDIT", "", c.style | ES_AUTOHSCROLL, {10, 10, 300, 34}, 5);
    SetFocus(edit);
    session_.Type(c.typed);
    EXPECT_EQ(Text(edit), c.kept) << c.typed;
    EXPECT_EQ(TakeRecordedBeeps().size(), c.beeps) << c.typed;
    DestroyWindow(edit);
  }
}

TEST_F(ControlsTest, AMultiLineEditCountsItsLinesAsShown) {
  HWND edit = Make("EDIT", "", ES_MULTILINE | ES_AUTOHSCROLL, {10, 10, 300, 200}, 5);
  SetWindowTextA(edit, "first\r\nsecond line\r\n\r\nlast");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);
  struct Line {
    int index;
    int start;
    int length;
  } lines[] = {{0, 0, 5}, {1, 7, 11}, {2, 20, 0}, {3, 22, 4}};
  for (const Line &l : lines) {
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(l.index), 0), l.start) << l.index;
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(l.start), 0), l.length) << l.index;
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(l.start), 0), l.index);
  }
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 4, 0), -1);
  // Typing Enter breaks the line with CR LF; a pasted bare LF becomes CR LF.
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 5, 5);
  session_.Key(VK_RETURN);
  PutClipboardText("x\ny");
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "first\r\nx\r\ny\r\nsecond line\r\n\r\nlast");
  // Without ES_AUTOHSCROLL long lines wrap at blanks to the width.
  HWND wrapped = Make("EDIT", "", ES_MULTILINE, {10, 10, 90, 200}, 6);
  SetWindowTextA(wrapped, "one two three four five six seven");
  LRESULT count = SendMessageA(wrapped, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(count, 2);
  for (LRESULT line = 1; line < count; ++line) {
    LRESULT start = SendMessageA(wrapped, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    EXPECT_EQ(Text(wrapped)[static_cast<size_t>(start - 1)], ' ') << "line " << line << " starts after a blank";
  }
}

TEST_F(ControlsTest, AnOwnerDrawnListBoxMeasuresOnceAndDrawsEachVisibleItem) {
  int measured = 0;
  std::vector<std::pair<UINT, int>> drawn;  // item and top edge, read while the record lives
  recorder_.SetHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_MEASUREITEM) {
      ++measured;
      EXPECT_EQ(reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->CtlType, static_cast<UINT>(ODT_LISTBOX));
      reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = 20;
      return TRUE;
    }
    if (message != WM_DRAWITEM) return std::nullopt;
    auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
    EXPECT_EQ(item->CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(item->CtlID, 9u);
    EXPECT_EQ(item->rcItem.bottom - item->rcItem.top, 20);
    EXPECT_EQ((item->itemState & ODS_SELECTED) != 0, item->itemID == 2);
    drawn.emplace_back(item->itemID, static_cast<int>(item->rcItem.top));
    return TRUE;
  });
  HWND list = Make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, {10, 10, 200, 210}, 9);
  for (const char *name : {"one", "two", "three", "four", "five"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  session_.Pump();
  drawn.clear();
  InvalidateRect(list, nullptr, TRUE);
  session_.Pump();
  EXPECT_EQ(measured, 1) << "a fixed height is asked for once, at creation";
  EXPECT_EQ(drawn, (std::vector<std::pair<UINT, int>>{{0, 0}, {1, 20}, {2, 40}, {3, 60}, {4, 80}}));
  RECT third{};
  SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  EXPECT_EQ(third.top, 40);
  EXPECT_EQ(third.bottom, 60);
}

TEST_F(ControlsTest, ExtendedSelectionFollowsShiftAndControlClicks) {
  HWND list = Make("LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY, {10, 10, 200, 250}, 3);
  for (int i = 0; i < 8; ++i) {
    std::string name = "item " + std::to_string(i);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  auto at = [&](int item) { return POINT{20, item * height + height / 2}; };
  auto selected = [&] {
    int items[8];
    LRESULT n = SendMessageA(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + n);
  };
  struct Step {
    int item;
    BYTE held;  // a modifier key held down, or 0
    std::vector<int> expected;
  };
  const Step steps[] = {
      {1, 0, {1}},
      {4, VK_SHIFT, {1, 2, 3, 4}},
      {6, VK_CONTROL, {1, 2, 3, 4, 6}},
      {7, VK_SHIFT, {6, 7}},
      {2, VK_CONTROL, {2, 6, 7}},
      {3, 0, {3}},
  };
  for (const Step &step : steps) {
    if (step.held) InjectKey(step.held, true);
    session_.Click(list, at(step.item));
    if (step.held) InjectKey(step.held, false);
    session_.Pump();
    EXPECT_EQ(selected(), step.expected) << "after item " << step.item;
  }
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
  std::vector<Notice> notices = TakeNotices();
  EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{3, LBN_SELCHANGE}), 6);
}

TEST_F(ControlsTest, AListAskingItsOwnerForKeysKeepsThoseTheOwnerLeavesAlone) {
  // The owner hands both questions to the default procedure, which leaves
  // the keys to the list.
  HWND list = Make("LISTBOX", "", LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, {10, 10, 200, 250}, 3);
  for (const char *name : {"apple", "banana", "cherry", "damson"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SetFocus(list);
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  session_.Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  HWND drawn = Make("LISTBOX", "", LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_NOTIFY, {210, 10, 390, 250}, 4);
  for (LPARAM data : {11, 12, 13}) SendMessageA(drawn, LB_ADDSTRING, 0, data);
  SetFocus(drawn);
  SendMessageA(drawn, LB_SETCURSEL, 2, 0);
  session_.Type("x");
  EXPECT_EQ(SendMessageA(drawn, LB_GETCURSEL, 0, 0), 2) << "a character nobody answers chooses nothing";
  EXPECT_EQ(DefWindowProcA(parent_, WM_VKEYTOITEM, VK_DOWN, reinterpret_cast<LPARAM>(list)), -1);
  EXPECT_EQ(DefWindowProcA(parent_, WM_CHARTOITEM, 'x', reinterpret_cast<LPARAM>(drawn)), -1);
}

TEST_F(ControlsTest, SortedListsOrderByTheCollationAndFindByPrefix) {
  HWND list = Make("LISTBOX", "", LBS_SORT, {10, 10, 200, 250}, 3);
  for (const char *name : {"cherry", "apple", "Banana", "banana split", "Apricot"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  std::vector<std::string> order;
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    char text[64];
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    order.push_back(text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "Apricot", "Banana", "banana split", "cherry"}));
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BAN")), 2);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("ban")), 3);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 3, reinterpret_cast<LPARAM>("ban")), 2) << "the search wraps";
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 2);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
  // Typed characters select by prefix.
  SetFocus(list);
  session_.Type("c");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 4);
  session_.Key(VK_UP);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ControlsTest, DirectoryListingsFollowTheAttributeFlags) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("velmora_lbdir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  for (const char *name : {"b.dbf", "a.dbf", "c.txt"}) std::ofstream(folder / name) << "x";
  std::string pattern = (folder / "*.dbf").string();
  std::string everything = (folder / "*").string();
  struct Case {
    UINT flags;
    std::string pattern;
    std::vector<std::string> expected;
  } cases[] = {
      {DDL_READWRITE, pattern, {"a.dbf", "b.dbf"}},
      {DDL_READWRITE | DDL_DIRECTORY, everything, {"[..]", "[sub]", "a.dbf", "b.dbf", "c.txt"}},
      {DDL_DIRECTORY | DDL_EXCLUSIVE, everything, {"[..]", "[sub]"}},
  };
  for (const Case &c : cases) {
    HWND list = Make("LISTBOX", "", LBS_SORT, {10, 10, 200, 250}, 3);
    SendMessageA(list, LB_DIR, c.flags, reinterpret_cast<LPARAM>(c.pattern.c_str()));
    std::vector<std::string> names;
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[260];
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    EXPECT_EQ(names, c.expected) << std::hex << c.flags;
    DestroyWindow(list);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(ControlsTest, APushButtonsFocusLiesInsideItsEdgeAndADisabledCaptionIsEmbossed) {
  HWND save = Make("BUTTON", "&Save", BS_PUSHBUTTON, {10, 10, 85, 33}, 7);
  SetFocus(save);
  session_.Pump();
  auto picture = CaptureWindow(save);
  const uint32_t face = 0xC0C0C0u;
  auto changedOnRow = [&](const Surface &p, int y) {
    int n = 0;
    for (int x = 6; x < p.width() - 6; ++x) n += p.Get(x, y) != face;
    return n;
  };
  // The dotted focus line lies on the fourth row, one inside the 2-pixel edge and its gap.
  EXPECT_GT(changedOnRow(*picture, 3), 20);
  EXPECT_EQ(picture->Get(3, 3) != face, true);
  EXPECT_EQ(changedOnRow(*picture, 4), 0);  // the row inside it is clear
  auto changedInColumn = [&](const Surface &p, int x) {
    int n = 0;
    for (int y = 5; y < p.height() - 5; ++y) n += p.Get(x, y) != face;
    return n;
  };
  EXPECT_GT(changedInColumn(*picture, picture->width() - 4), 3);  // the right side, mirrored
  EXPECT_EQ(changedInColumn(*picture, picture->width() - 3), 0);

  // Disabled, the caption is embossed: white below and right of grey.
  EnableWindow(save, FALSE);
  session_.Pump();
  picture = CaptureWindow(save);
  int bright = 0;
  for (int y = 5; y < picture->height() - 5; ++y)
    for (int x = 5; x < picture->width() - 5; ++x) {
      const uint32_t p = picture->Get(x, y);
      bright += (p >> 16 & 0xFF) > 0xD0 && (p >> 8 & 0xFF) > 0xD0 && (p & 0xFF) > 0xD0;
    }
  EXPECT_GT(bright, 10);
}

TEST_F(ControlsTest, AListMadeWithScrollBarsShowsThemWheneverItsItemsOverflow) {
  HWND list = Make("LISTBOX", "", WS_VSCROLL | WS_HSCROLL, {10, 10, 110, 110}, 3);
  auto styled = [&](DWORD bit) { return (GetWindowLongPtrA(list, GWL_STYLE) & bit) != 0; };
  EXPECT_FALSE(styled(WS_VSCROLL));  // nothing to scroll yet
  for (int k = 0; k < 20; ++k) {
    const std::string name = "Item " + std::to_string(k);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  EXPECT_TRUE(styled(WS_VSCROLL));
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(styled(WS_VSCROLL));
  for (int k = 0; k < 20; ++k) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("again"));
  EXPECT_TRUE(styled(WS_VSCROLL));  // and back, as often as it overflows

  // Wider items than the list: the horizontal extent scrolls them sideways.
  EXPECT_FALSE(styled(WS_HSCROLL));
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_TRUE(styled(WS_HSCROLL));
  RECT client, item;
  GetClientRect(list, &client);
  SendMessageA(list, WM_HSCROLL, SB_PAGERIGHT, 0);
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.left, -client.right);
  SendMessageA(list, WM_HSCROLL, SB_RIGHT, 0);
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.left, client.right - 400);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 0, 0);
  EXPECT_FALSE(styled(WS_HSCROLL));
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.left, 0);
}

TEST_F(ControlsTest, AComboBoxGivesItsScrollBarToItsListAndDropsWithTheSelectionInView) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL, {10, 10, 160, 120}, 5);
  EXPECT_FALSE(GetWindowLongPtrA(combo, GWL_STYLE) & WS_VSCROLL);
  RECT window, client;
  GetWindowRect(combo, &window);
  GetClientRect(combo, &client);
  EXPECT_EQ(client.right, window.right - window.left);  // no bar beside it
  // The edit stops short of the drop button.
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  RECT editRect;
  GetWindowRect(edit, &editRect);
  EXPECT_LE(editRect.right, window.right - 2 - 16);
  for (int k = 0; k < 20; ++k) {
    const std::string name = "Choice " + std::to_string(k);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  struct Case {
    int selected, top;
  };
  const int height = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  for (const Case c : {Case{2, 0}, Case{15, -1}}) {
    SendMessageA(combo, CB_SETCURSEL, c.selected, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
    RECT listClient;
    GetClientRect(list, &listClient);
    const int shown = listClient.bottom / height;
    const int top = int(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_EQ(top, c.top < 0 ? c.selected - shown + 1 : c.top) << c.selected;
    // The last items fill the list: it never scrolls past its end.
    SendMessageA(list, LB_SETTOPINDEX, 19, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 20 - shown);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  }
}

TEST_F(ControlsTest, ADropDownListComboTracesItsNoticesInOrder) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 200, 150}, 4);
  for (const char *name : {"red", "green", "blue"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  RECT closed;
  GetWindowRect(combo, &closed);
  EXPECT_LT(closed.bottom - closed.top, 140) << "the template height is the dropped height";
  SetFocus(combo);
  TakeNotices();
  session_.Key(VK_DOWN, {VK_MENU});
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  session_.Key(VK_DOWN);
  session_.Key(VK_RETURN);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{
                               {4, CBN_DROPDOWN}, {4, CBN_SELCHANGE}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}}));
  EXPECT_EQ(Text(combo), "green");
  // Esc closes without the OK notice.
  session_.Key(VK_F4);
  session_.Key(VK_ESCAPE);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{4, CBN_DROPDOWN}, {4, CBN_SELENDCANCEL}, {4, CBN_CLOSEUP}}));
  // A typed letter selects by prefix while closed.
  session_.Type("b");
  EXPECT_EQ(Text(combo), "blue");
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{4, CBN_SELCHANGE}}));
}

TEST_F(ControlsTest, ADroppedListPicksTheClickedItem) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWN, {10, 10, 200, 150}, 4);
  for (const char *name : {"one", "two", "three"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = GetCapture();
  ASSERT_NE(list, nullptr);
  int height = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  TakeNotices();
  session_.Click(list, {10, height * 2 + 1});
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{4, CBN_SELCHANGE}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}}));
  EXPECT_EQ(Text(combo), "three");
  EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(ControlsTest, TheParentsColourAnswerPaintsAStatic) {
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  recorder_.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_CTLCOLORSTATIC) return std::nullopt;
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 255, 0));
    return reinterpret_cast<LRESULT>(green);
  });
  HWND label = Make("STATIC", "", SS_LEFT, {10, 10, 60, 30}, 1);
  session_.Pump();
  HDC dc = GetDC(label);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 255, 0));
  ReleaseDC(label, dc);
  DestroyWindow(label);
  DeleteObject(green);
  EXPECT_EQ(SendMessageA(Make("STATIC", "&Name", SS_LEFT, {0, 0, 10, 10}, 2), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(ControlsTest, TheSystemClassesAnswerGetClassInfo) {
  WNDCLASSA list{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "LISTBOX", &list));
  EXPECT_GE(list.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
  HWND edit = Make("EDIT", "x", 0, {0, 0, 50, 20}, 1);
  char name[16];
  GetClassNameA(edit, name, sizeof name);
  EXPECT_STREQ(name, "Edit");
}

// A 16 x 16 glyph: a square of the colour inside a two-pixel purple rim,
// the colour its button is told to leave transparent.
constexpr COLORREF kPurple = RGB(128, 0, 128);
HBITMAP MakeGlyph(COLORREF colour) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, 16, 16}, inner{2, 2, 14, 14};
  HBRUSH rim = CreateSolidBrush(kPurple), fill = CreateSolidBrush(colour);
  FillRect(dc, &all, rim);
  FillRect(dc, &inner, fill);
  DeleteObject(rim);
  DeleteObject(fill);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

TEST_F(ControlsTest, AGlyphButtonShowsTheGlyphOfItsLookBesideItsCaption) {
  constexpr UINT kGlyphSetting = WM_USER + 6;
  const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), grey = RGB(96, 96, 96);
  HBITMAP up = MakeGlyph(blue), down = MakeGlyph(red), disabled = MakeGlyph(grey);
  struct Case {
    const char *caption;
    bool enabled, pushed, glyphMode;
    COLORREF shown;  // the glyph colour the button shows; CLR_INVALID: none
  } cases[] = {
      {"Save", true, false, true, blue},  {"Save", false, false, true, grey}, {"Save", true, true, true, red},
      {"", true, false, true, blue},      {"Save", true, false, false, CLR_INVALID},
  };
  std::vector<HWND> buttons;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const int top = 10 + static_cast<int>(i) * 36;
    HWND button = Make("JSTesBtnIIa", c.caption, BS_PUSHBUTTON, {10, top, 110, top + 28}, static_cast<int>(i) + 1);
    SendMessageA(button, kGlyphSetting, 7, reinterpret_cast<LPARAM>(up));
    SendMessageA(button, kGlyphSetting, 8, reinterpret_cast<LPARAM>(disabled));
    SendMessageA(button, kGlyphSetting, 9, reinterpret_cast<LPARAM>(down));
    SendMessageA(button, kGlyphSetting, 15, static_cast<LPARAM>(kPurple));
    SendMessageA(button, kGlyphSetting, 16, 2);  // a setting this button does not use
    SendMessageA(button, kGlyphSetting, 0, c.glyphMode);
    EnableWindow(button, c.enabled);
    SendMessageA(button, BM_SETSTATE, c.pushed, 0);
    buttons.push_back(button);
  }
  session_.Pump();
  for (size_t i = 0; i < std::size(cases); ++i) {
    HDC dc = GetDC(buttons[i]);
    int shown = 0, rim = 0;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 100; ++x) {
        const COLORREF pixel = GetPixel(dc, x, y);
        shown += pixel == cases[i].shown;
        rim += pixel == kPurple;
      }
    ReleaseDC(buttons[i], dc);
    EXPECT_EQ(shown, cases[i].shown == CLR_INVALID ? 0 : 12 * 12) << "button " << i;
    EXPECT_EQ(rim, 0) << "the transparent colour shows the face, button " << i;
  }
  ExpectGolden(*CaptureWindow(parent_), "platform/win32/user/testdata/glyph_buttons.png", {48, 0.005});
  for (HWND button : buttons) DestroyWindow(button);
  for (HBITMAP glyph : {up, down, disabled}) DeleteObject(glyph);
}

// Lists show whole items only: a list box trims its height to them, a
// dropped list holds as many whole items as its height allows, and a simple
// combo box ends with its list; LBS_NOINTEGRALHEIGHT keeps the height asked.
TEST_F(ControlsTest, ListsShowWholeItemsUnlessToldOtherwise) {
  const struct {
    DWORD style;
    int asked;
    bool whole;
  } lists[] = {{WS_VSCROLL, 100, true}, {WS_VSCROLL | WS_BORDER, 61, true}, {LBS_NOINTEGRALHEIGHT, 100, false}};
  for (const auto &l : lists) {
    HWND list = Make("LISTBOX", "", l.style, {10, 10, 110, 10 + l.asked}, 3);
    const int item = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    RECT client, window;
    GetClientRect(list, &client);
    GetWindowRect(list, &window);
    if (l.whole) {
      EXPECT_EQ(client.bottom % item, 0) << l.asked;
      EXPECT_GT(client.bottom + item, l.asked - (window.bottom - window.top - client.bottom)) << l.asked;
    } else {
      EXPECT_EQ(window.bottom - window.top, l.asked);
    }
    DestroyWindow(list);
  }

  HWND dropping = Make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 120, 110}, 4);
  for (int k = 0; k < 12; ++k)
    SendMessageA(dropping, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(k)).c_str()));
  SendMessageA(dropping, CB_SHOWDROPDOWN, TRUE, 0);
  HWND dropped = GetCapture();
  ASSERT_NE(dropped, nullptr);
  RECT client;
  GetClientRect(dropped, &client);
  EXPECT_EQ(client.bottom % SendMessageA(dropping, CB_GETITEMHEIGHT, 0, 0), 0);
  SendMessageA(dropping, CB_SHOWDROPDOWN, FALSE, 0);

  HWND simple = Make("COMBOBOX", "", CBS_SIMPLE | WS_VSCROLL, {10, 10, 120, 110}, 5);
  HWND edit = GetWindow(simple, GW_CHILD), list = nullptr;
  for (HWND child = edit; child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != edit && !list) list = child;
  ASSERT_NE(list, nullptr);
  char name[16];
  GetClassNameA(edit, name, sizeof name);
  if (std::string(name) != "Edit") std::swap(edit, list);
  RECT box, under;
  GetWindowRect(simple, &box);
  GetWindowRect(list, &under);
  EXPECT_EQ(under.bottom, box.bottom);  // the box ends with its list
  EXPECT_TRUE(GetWindowLongPtrA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);  // sunken, as the edit above it
}

// A drop-down combo given a new height keeps its face and drops a list of
// the rest: the selection field and three items with the usual margin show
// three whole items.
TEST_F(ControlsTest, ANewHeightOfADropDownComboSizesItsList) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 120, 30}, 6);
  for (int k = 0; k < 12; ++k)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(k)).c_str()));
  RECT face;
  GetWindowRect(combo, &face);
  const int field = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  const int item = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(field, face.bottom - face.top - 4);
  MoveWindow(combo, 10, 10, 110, field + 3 * item + 9, TRUE);
  RECT moved;
  GetWindowRect(combo, &moved);
  EXPECT_EQ(moved.bottom - moved.top, face.bottom - face.top);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND dropped = GetCapture();
  ASSERT_NE(dropped, nullptr);
  RECT client;
  GetClientRect(dropped, &client);
  EXPECT_EQ(client.bottom, 3 * item);
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// A combo box's edit is one line high, centred in the face and clear of
// the drop button, so its text stands where a drop list's text stands.
TEST_F(ControlsTest, AComboBoxsEditIsCentredInTheFace) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWN, {10, 10, 150, 120}, 4);
  HWND edit = GetWindow(combo, GW_CHILD);
  RECT face, inside;
  GetClientRect(combo, &face);
  GetWindowRect(edit, &inside);
  POINT corner{inside.left, inside.top};
  ScreenToClient(combo, &corner);
  EXPECT_EQ(inside.bottom - inside.top, face.bottom - 8);  // the face is a line and 8
  EXPECT_EQ(corner.y, (face.bottom - (inside.bottom - inside.top)) / 2);
  EXPECT_EQ(corner.x, 3);
  EXPECT_LE(inside.right - inside.left, face.right - 16 - 6);
}

// Disabled labels are embossed as disabled button captions are.
TEST_F(ControlsTest, ADisabledLabelIsEmbossed) {
  HWND label = Make("STATIC", "Disabled label", SS_LEFT | WS_DISABLED, {10, 10, 120, 30}, 1);
  session_.Pump();
  auto picture = CaptureWindow(label);
  int white = 0, grey = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x) {
      const uint32_t p = picture->Get(x, y) & 0xFFFFFF;
      white += p == 0xFFFFFF;
      grey += p == 0x808080;
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(grey, 10);
}

}  // namespace
