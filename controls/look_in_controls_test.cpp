// The look-in controls in a fixture dialog, with the directories of a
// fixture drive: the ten most recent directories sorted, a chosen directory
// made the default one and the start put back on Cancel, a typed directory
// that does not exist refused with error 210, and the list's picture.
#include "controls/look_in_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/combo_helpers.h"
#include "controls/message_box.h"
#include "controls/look_in_test_dialog.h"
#include "controls/recent_directories.h"
#include "controls/table_and_sql_controls.h"
#include "foundation/current_directory.h"
#include "foundation/error_presenter.h"
#include "foundation/runtime_error.h"
#include "foundation/foundation_test_support.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/upper_floor_doubles.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Returns the list's texts from top to bottom. CB_GETLBTEXT copies text out of an owner-drawn
// combo because the template gives it CBS_HASSTRINGS; without that style the message would return
// the item data instead.
std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// Comparisons such as HereNow() == "D:\\d7" rely on the directory coming back without a closing
// backslash.
std::string HereNow() {
  CFileName directory;
  GetCurrentDirectoryNoSlash(directory);
  return directory.Text();
}

// CBS_DROPDOWN gives the combo an edit field, which the typed-text test needs. The height of 120
// covers the dropped list as well as the closed field.
TemplateBytes LookInTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 70, "Open Table");
  bytes.Item(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 8, 8, 150, 120,
             CDirectoryAndDatabaseControls::kLookIn, kComboBoxClass, "");
  bytes.NamedItem(WS_TABSTOP, 164, 8, 48, 14, CDirectoryAndDatabaseControls::kBrowse, CGlyphButton::kClassName,
                  "&Browse");
  bytes.Item(WS_TABSTOP, 100, 50, 50, 14, IDOK, kButtonClass, "OK");
  bytes.Item(WS_TABSTOP, 160, 50, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return bytes;
}


class LookInControlsTest : public ::testing::Test {
 protected:
  // The directories are written before D: is mapped onto them, and the starting directory is saved
  // before the default one changes, so that TearDown can go back to it.
  void SetUp() override {
    for (int i = 0; i < 12; ++i) dir_.write("d" + std::to_string(i) + "/x.dbf", "");
    SetDriveRoot('D', dir_.path());
    start_ = HereNow();
    InstallRecentDirectoryList();
    previous_ = SetErrorPresenter(&presenter_);
    // Every test here starts in d7, so that is the place a cancelled dialog has to return to.
    ASSERT_TRUE(SetDefaultDirectory("D:\\d7"));
    // 5 and 12 share no factor, so each directory is added once: 0, 5, 10, 3, 8, 1, 6, 11, 4, 9,
    // 2, 7. A list of ten therefore drops d0 and d5.
    for (int i = 0; i < 12; ++i) AddRecentDirectory(("D:\\d" + std::to_string((i * 5) % 12)).c_str());
  }
  // The process leaves D: before the drive map is reset, and the presenter is uninstalled while
  // the member it points to still exists.
  void TearDown() override {
    SetErrorPresenter(previous_);
    SetRecentDirectoryList(nullptr);
    ChangeCurrentDirectory(start_.c_str());
    ResetDriveMap();
    session_.Pump();
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  TempDir dir_;
  FakeDatabaseLayer database_;
  MessageBoxPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  std::string start_;
  TemplateBytes bytes_ = LookInTemplate();
};

TEST_F(LookInControlsTest, TheTenMostRecentDirectoriesAreListedInOrder) {
  LookInTestDialog dialog(bytes_, {.databases = false});
  // The callback is handed over before DoModal, which does not return until the dialog closes. The
  // Escape at its end is what closes it.
  session_.OnModal([&](HWND box) {
    // Added in the order i * 5 % 12: d0 and d5 are the oldest two.
    const std::vector<std::string> expected = {"D:\\d1", "D:\\d10", "D:\\d11", "D:\\d2", "D:\\d3",
                                               "D:\\d4", "D:\\d6",  "D:\\d7",  "D:\\d8", "D:\\d9"};
    // The order is that of text, not of numbers: d10 and d11 come before d2.
    EXPECT_EQ(ComboItems(GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn)), expected);
    EXPECT_EQ(dialog.GetSelectedEntry(), "D:\\d7") << "the current directory";
    EXPECT_TRUE(dialog.IsSelectedDirectory());
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
}

TEST_F(LookInControlsTest, AChosenDirectoryIsAppliedAndCancelPutsTheStartBack) {
  LookInTestDialog dialog(bytes_, {.databases = false});
  session_.OnModal([&](HWND) {
    // The closing backslash is deliberate: the entry is still found, and lastEntry holds it
    // without the slash.
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "D:\\d3\\"));
    EXPECT_EQ(HereNow(), "D:\\d3");
    EXPECT_EQ(database_.sessionDirectory, "D:\\d3") << "the session works there too";
    EXPECT_EQ(dialog.lastEntry, "D:\\d3");
    // d5 is one of the two directories that fell off the recent list in SetUp, so it is not among
    // the items yet.
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "D:\\d5")) << "a directory not listed joins the list";
    EXPECT_EQ(dialog.GetSelectedEntry(), "D:\\d5") << ::testing::PrintToString(ComboItems(dialog.lookIn.m_hWnd));
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  // Two directories were applied in between. Ending in d7 rather than d3 shows that the first
  // place is restored, not the previous one.
  EXPECT_EQ(HereNow(), "D:\\d7") << "cancelling restores the start";
}

TEST_F(LookInControlsTest, ATypedDirectoryThatDoesNotExistIsRefusedWithItsName) {
  LookInTestDialog dialog(bytes_, {.databases = false});
  int messages = 0;
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    // Clearing the selection also empties the edit field, so it has to come before the text is
    // set. With no item selected, the text counts as typed.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextA(combo, "D:\\nowhere");
    // The message box runs its own modal loop inside CommitTypedText, so its callback must be
    // waiting before that call.
    session_.OnModal([&](HWND message) {
      ++messages;
      char text[256] = {};
      GetWindowTextA(GetDlgItem(message, COrvikMessageBox::kTextItem), text, sizeof text);
      EXPECT_NE(std::string(text).find("D:\\nowhere"), std::string::npos) << text;
      EXPECT_EQ(std::string(text), FormatErrorText(210, "D:\\nowhere"));
      session_.Key(VK_RETURN);
    });
    EXPECT_FALSE(dialog.CommitTypedText(dialog, true));
    // The focus may be on the combo's edit child rather than on the combo itself, so both are
    // accepted.
    EXPECT_TRUE(IsChild(combo, GetFocus()) || GetFocus() == combo) << "the focus is in the combo";
    EXPECT_EQ(HereNow(), "D:\\d7");
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  // This also proves that the inner callback ran; otherwise its expectations would be skipped
  // unnoticed.
  EXPECT_EQ(messages, 1);
}

// A dialog with the table list beside the look-in controls.
class TablesDialog : public CDialog, public CTableAndSQLControls {
 public:
  // The template is kept by reference and must outlive the dialog.
  explicit TablesDialog(const TemplateBytes &bytes) : bytes_(bytes) {
    databasesEnabled = false;
    showDatabases = false;
  }
  // InitModalIndirect supplies the template from memory, so it has to come before the base DoModal
  // creates the window.
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  // The child windows exist by now, so they can be subclassed by their ids.
  BOOL OnInitDialog() override {
    CTableAndSQLControls::SubclassControls(*this);
    return CDialog::OnInitDialog();
  }

 private:
  const TemplateBytes &bytes_;
};

TEST_F(LookInControlsTest, TheTablesOfTheChosenPlaceAreListed) {
  dir_.write("d7/orders.sql", "select * from x");
  dir_.write("d7/find.qry", "");
  database_.tables = {"x.dbf"};
  TemplateBytes bytes = LookInTemplate();
  // Without LBS_SORT the list keeps the order of insertion, which the grouping check below depends
  // on: sorted by name, find.qry would precede orders.sql.
  bytes.Item(WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 8, 26, 150, 40, CTableAndSQLControls::kTableList, kListBoxClass, "");
  bytes.Item(WS_TABSTOP, 164, 26, 48, 14, CTableAndSQLControls::kOpenButton, kButtonClass, "&Open");
  TablesDialog dialog(bytes);
  session_.OnModal([&](HWND box) {
    HWND list = GetDlgItem(box, CTableAndSQLControls::kTableList), open = GetDlgItem(box, CTableAndSQLControls::kOpenButton);
    std::vector<std::string> tables;
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      tables.emplace_back(text);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"orders.sql", "find.qry", "x.dbf"})) << "SQL, queries, then tables";
    std::string table;
    ASSERT_TRUE(dialog.GetSelectedTable(table));
    EXPECT_EQ(table, "D:\\d7\\orders.sql");
    // DM_GETDEFID carries a flag in its high word, so the id is taken from the low word.
    EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), CTableAndSQLControls::kOpenButton);
    EXPECT_TRUE(IsWindowEnabled(open));
    // A selection set by message sends no LBN_SELCHANGE, so the buttons are updated by an explicit
    // call.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    dialog.UpdateTableButtons(dialog);
    EXPECT_FALSE(dialog.GetSelectedTable(table));
    EXPECT_FALSE(IsWindowEnabled(open));
    EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), CDirectoryAndDatabaseControls::kBrowse);
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    // Starting the search at -1 covers the whole list. CB_SETCURSEL does not notify the dialog
    // either, hence the direct call to OnLookInChanged.
    SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>("D:\\d3")), 0);
    EXPECT_TRUE(dialog.OnLookInChanged(dialog));
    // The one entry left is x.dbf, which the fake database layer still reports.
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1) << "d3 holds no SQL or query file";
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
}

// The drop-down shows up to 13 items; the extent fits the widest item.
TEST_F(LookInControlsTest, TheDropDownAndExtentFollowTheItems) {
  LookInTestDialog dialog(bytes_, {.databases = false});
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    // Index -1 asks for the height of the closed field, index 0 for that of a list item.
    const int field = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const int item = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // One count lies below the limit of 13 and one above: the list is 10 items high for 10, but 13
    // for 20.
    for (int items : {10, 20}) {
      SCOPED_TRACE(items);
      SendMessageA(combo, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < items; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::string(i + 1, 'w').c_str()));
      SizeComboDropDown(combo, box);
      // The combo keeps its closed height; the new height is its list's.
      RECT rect;
      SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rect));
      EXPECT_EQ(rect.bottom - rect.top, field + std::min(items, 13) * item + 9);
      FitComboHorizontalExtent(combo, 31);
      HDC dc = GetDC(combo);
      // The text must be measured in the dialog font; a fresh DC would measure it in the system
      // font. The widest item is the last one added, with as many letters as there are items.
      HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
      SIZE widest{};
      GetTextExtentPoint32(dc, std::string(items, 'w').c_str(), items, &widest);
      SelectObject(dc, previous);
      ReleaseDC(combo, dc);
      EXPECT_EQ(SendMessageA(combo, CB_GETHORIZONTALEXTENT, 0, 0), widest.cx + 31);
    }
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
}

TEST_F(LookInControlsTest, TheDroppedListShowsTheGlyphs) {
  LookInTestDialog dialog(bytes_, {.databases = false});
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    session_.Pump();
    // A dropped list holds the mouse capture, so GetCapture finds its window.
    ExpectGolden(*CaptureWindow(GetCapture()), "controls/testdata/look_in_dropped.png");
    // The list is closed first, since Escape on an open list would close the list and not the
    // dialog.
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
}

}  // namespace
