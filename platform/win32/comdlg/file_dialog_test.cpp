// The open and save dialogs as a user meets them: a fixture folder mapped
// as drive D:, names typed into the name box and confirmed with Enter, the
// dialog's own refusals answered in their message boxes, a caller's child
// template and hook reaching the dialog's controls, and the failures the
// caller hears of through CommDlgExtendedError.
#include "platform/win32/comdlg/file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/comdlg/file_dialog_names.h"
#include "platform/win32/comdlg/file_title.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr char kTableFilter[] = "Tables (*.dbf)\0*.dbf\0Text (*.txt;*.prg)\0*.txt;*.prg\0All files (*.*)\0*.*\0";

std::string TextOf(HWND hwnd) {
  char text[512] = {0};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

std::vector<std::string> ListedNames(HWND dialog) {
  HWND view = GetDlgItem(dialog, lst2);
  HWND list = FindWindowExA(view, nullptr, "SysListView32", nullptr);
  std::vector<std::string> names;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char buffer[MAX_PATH] = "";
    LVITEMA item{};
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    names.push_back(buffer);
  }
  return names;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.write("orders.dbf", "o");
    fixture_.write("cust.dbf", "c");
    fixture_.write("notes.txt", "n");
    fixture_.write("sub/inner.dbf", "i");
    fixture_.write(".hidden.dbf", "h");
    SetDriveRoot('D', fixture_.path());
    ofn_.lStructSize = sizeof ofn_;
    ofn_.lpstrFilter = kTableFilter;
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrInitialDir = "D:\\";
    ofn_.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  }
  void TearDown() override {
    session_.Pump();
    ResetDriveMap();
  }

  // Types into the name box of the dialog and presses Enter.
  void TypeName(HWND dialog, const std::string &name) {
    SetDlgItemTextA(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    session_.Type(name);
    session_.Key(VK_RETURN);
  }
  // The next message box: its text is kept and the key pressed in it.
  void AnswerBox(std::string &text, BYTE key) {
    session_.OnModal([this, &text, key](HWND box) {
      text = TextOf(GetDlgItem(box, 0xFFFF));
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (TextOf(c).size() > text.size()) text = TextOf(c);
      session_.Key(key);
    });
  }

  WindowTestSession session_;
  TempDir fixture_;
  OPENFILENAMEA ofn_{};
  char file_[MAX_PATH] = "";
};

// The listing holds the folders and the files of the selected type, in name
// order, hidden files left out; a name typed without its extension and Enter
// answer the Windows form of the file's path, with its offsets.
TEST_F(FileDialogTest, TypingANameAndEnterReturnsTheWindowsFormPath) {
  ofn_.lpstrDefExt = "dbf";
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(TextOf(dialog), "Open");
    EXPECT_EQ(ListedNames(dialog), (std::vector<std::string>{"sub", "cust.dbf", "orders.dbf"}));
    EXPECT_EQ(TextOf(GetDlgItem(dialog, cmb2)), "D:\\");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, edt1));
    TypeName(dialog, "orders");
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ(file_, "D:\\orders.dbf");
  EXPECT_EQ(ofn_.nFileOffset, 3);
  EXPECT_EQ(ofn_.nFileExtension, 10);
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  EXPECT_FALSE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
  char title[32];
  EXPECT_EQ(GetFileTitleA(file_, title, sizeof title), 0);
  EXPECT_STREQ(title, "orders.dbf");
}

// Folders are entered by name, by the list (Enter on a folder) and left by
// the tool bar's up button; the look-in combo follows.
TEST_F(FileDialogTest, FoldersAreEnteredByNameAndByTheListAndLeftByTheToolBar) {
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "sub"); });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(ListedNames(dialog), std::vector<std::string>{"inner.dbf"});
    EXPECT_EQ(TextOf(GetDlgItem(dialog, cmb2)), "D:\\sub");
    EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), "");
    HWND bar = FindWindowExA(dialog, nullptr, "ToolbarWindow32", nullptr);
    ASSERT_NE(bar, nullptr);
    RECT button{};
    SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    session_.Click(bar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(TextOf(GetDlgItem(dialog, cmb2)), "D:\\");
    HWND list = FindWindowExA(GetDlgItem(dialog, lst2), nullptr, "SysListView32", nullptr);
    SetFocus(list);
    session_.Key(VK_HOME);  // "sub" is the first entry
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(TextOf(GetDlgItem(dialog, cmb2)), "D:\\sub");
    HWND list = FindWindowExA(GetDlgItem(dialog, lst2), nullptr, "SysListView32", nullptr);
    SetFocus(list);
    session_.Key(VK_HOME);  // a file chosen in the list fills the name box
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ(file_, "D:\\sub\\inner.dbf");
}

// The dialog refuses, with its own message and without closing, a missing
// file under OFN_FILEMUSTEXIST, a name on a drive the program may not use,
// and a name no file may have; Cancel then answers FALSE with no error.
TEST_F(FileDialogTest, RefusedNamesKeepTheDialogOpenWithItsOwnMessage) {
  ofn_.Flags |= OFN_FILEMUSTEXIST;
  struct Case {
    const char *typed;
    const char *told;
  } cases[] = {
      {"missing.dbf", "File not found"},
      {"Q:\\elsewhere\\x.dbf", "outside the drives"},
      {"bad|name.dbf", "not valid"},
  };
  std::vector<std::string> told(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    session_.OnModal([&, i](HWND dialog) {
      TypeName(dialog, cases[i].typed);
    });
    AnswerBox(told[i], VK_RETURN);
  }
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(dialog)) << "still open";
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), edt1) << "the focus came back from the message box";
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "");
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NE(told[i].find(cases[i].told), std::string::npos) << cases[i].typed << ": " << told[i];
}

// A pattern typed lists the folder with it; a save dialog adds its default
// extension and asks before replacing an existing file: No keeps it open.
TEST_F(FileDialogTest, ASaveDialogAsksBeforeReplacingAndPatternsFilterTheList) {
  ofn_.Flags |= OFN_OVERWRITEPROMPT;
  ofn_.lpstrDefExt = "dbf";
  std::string first, second;
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(TextOf(dialog), "Save As");
    TypeName(dialog, "c*");
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(ListedNames(dialog), (std::vector<std::string>{"sub", "cust.dbf"})) << "folders stay";
    TypeName(dialog, "cust");
  });
  AnswerBox(first, 'N');
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "cust"); });
  AnswerBox(second, 'Y');
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_STREQ(file_, "D:\\cust.dbf");
  EXPECT_NE(first.find("already exists"), std::string::npos) << first;
}

// Tab goes round the dialog's controls in its order, through the file list
// (inside its view) and back out of it either way.
TEST_F(FileDialogTest, TabGoesRoundTheControlsThroughTheFileList) {
  std::vector<int> forward, backward;
  HWND list = nullptr;
  auto focusId = [&](HWND dialog) {
    HWND focus = GetFocus();
    return focus == list ? lst2 : (GetParent(focus) == dialog ? GetDlgCtrlID(focus) : GetDlgCtrlID(GetParent(focus)));
  };
  session_.OnModal([&](HWND dialog) {
    list = FindWindowExA(GetDlgItem(dialog, lst2), nullptr, "SysListView32", nullptr);
    // Name box, types, OK, Cancel, look in, then the list.
    for (int i = 0; i < 5; ++i) session_.Key(VK_TAB);
  });
  session_.OnModal([&](HWND dialog) {
    forward.push_back(focusId(dialog));
    session_.Key(VK_TAB, {VK_SHIFT});
  });
  session_.OnModal([&](HWND dialog) {
    backward.push_back(focusId(dialog));
    session_.Key(VK_TAB, {VK_SHIFT});
  });
  session_.OnModal([&](HWND dialog) {
    backward.push_back(focusId(dialog));
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(forward, std::vector<int>{lst2});
  EXPECT_EQ(backward, (std::vector<int>{cmb2, IDCANCEL}));
}

// ---- The caller's template and hook ----

struct HookLog {
  std::vector<UINT> notes;
  bool foundControls = false;
  HWND ownList = nullptr;
  int vetoes = 0;  // FILEOK answers to refuse
  std::string folderAtFileOk;
  std::string specAtFileOk;
};
HookLog *hookLog = nullptr;

UINT_PTR CALLBACK TableHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *ofn = reinterpret_cast<OPENFILENAMEA *>(lParam);
    hookLog = reinterpret_cast<HookLog *>(ofn->lCustData);
    HWND dialog = GetParent(hook);
    HWND view = FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
    HWND systemList = FindWindowExA(view, nullptr, "SysListView32", nullptr);
    hookLog->foundControls = GetDlgItem(dialog, 1136) && GetDlgItem(dialog, 1137) && GetDlgItem(dialog, 1152) &&
                             systemList && FindWindowExA(dialog, nullptr, "ToolbarWindow32", nullptr);
    // The table list takes the place of the system's list.
    RECT at;
    GetWindowRect(view, &at);
    POINT topLeft{at.left, at.top};
    ScreenToClient(dialog, &topLeft);
    ShowWindow(view, SW_HIDE);
    hookLog->ownList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_LIST, topLeft.x,
                                       topLeft.y, at.right - at.left, at.bottom - at.top, dialog,
                                       reinterpret_cast<HMENU>(UINT_PTR(216)), nullptr, nullptr);
    return TRUE;
  }
  if (message != WM_NOTIFY || !hookLog) return FALSE;
  const auto *note = reinterpret_cast<const OFNOTIFYA *>(lParam);
  hookLog->notes.push_back(note->hdr.code);
  if (note->hdr.code == CDN_FILEOK) {
    char text[MAX_PATH];
    SendMessageA(GetParent(hook), CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
    hookLog->folderAtFileOk = text;
    SendMessageA(GetParent(hook), CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    hookLog->specAtFileOk = text;
    if (hookLog->vetoes > 0) {
      --hookLog->vetoes;
      SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

// A child template like the databases' one: a look-in list of its own and a
// static, placed under the standard controls.
TemplateBytes DatabaseChildTemplate() {
  TemplateBytes t(WS_CHILD | DS_CONTROL | DS_3DLOOK, 0, 0, 280, 24, "");
  t.Item(0, 7, 4, 50, 8, 2024, kStaticClass, "Database:");
  t.Item(CBS_DROPDOWNLIST | WS_TABSTOP, 60, 2, 150, 80, 2025, kComboBoxClass, "");
  return t;
}

// The hook finds the dialog's controls and its list view, puts its own list
// in the list's place, hears the type change, the folder, the file-name OK
// it may refuse, and reads the dialog through CDM_ messages.
TEST_F(FileDialogTest, AHookTemplateReachesTheDialogsControlsAndHearsItsNotifications) {
  TemplateBytes child = DatabaseChildTemplate();
  HookLog log;
  log.vetoes = 1;
  ofn_.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
  ofn_.hInstance = static_cast<HINSTANCE>(const_cast<void *>(child.data()));
  ofn_.lpfnHook = TableHook;
  ofn_.lCustData = reinterpret_cast<LPARAM>(&log);
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(log.foundControls);
    HWND childDialog = FindWindowExA(dialog, nullptr, "#32770", nullptr);
    ASSERT_NE(childDialog, nullptr);
    ASSERT_NE(GetDlgItem(childDialog, 2025), nullptr);
    RECT childRect, nameRect;
    GetWindowRect(childDialog, &childRect);
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &nameRect);
    EXPECT_GE(childRect.top, nameRect.bottom) << "the child lies under the standard controls";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, lst2)));
    EXPECT_TRUE(IsWindowVisible(log.ownList));
    SetFocus(GetDlgItem(dialog, cmb2));
    session_.Key(VK_TAB, {VK_SHIFT});  // round to the child's controls, after the dialog's own
  });
  session_.OnModal([&](HWND dialog) {
    HWND childDialog = FindWindowExA(dialog, nullptr, "#32770", nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(childDialog, 2025)) << "the child's list is in the tab order";
    SetFocus(GetDlgItem(dialog, cmb1));
    session_.Key(VK_DOWN);  // to the second type
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
    EXPECT_EQ(ListedNames(dialog), (std::vector<std::string>{"sub", "notes.txt"}));
    TypeName(dialog, "notes.txt");  // refused by the hook once
  });
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "notes.txt"); });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ(file_, "D:\\notes.txt");
  EXPECT_EQ(log.notes, (std::vector<UINT>{CDN_INITDONE, CDN_TYPECHANGE, CDN_FILEOK, CDN_FILEOK}));
  EXPECT_EQ(log.folderAtFileOk, "D:\\");
  EXPECT_EQ(log.specAtFileOk, "notes.txt");
  hookLog = nullptr;
}

// ---- Failures ----

TEST_F(FileDialogTest, FailuresAnswerFalseWithTheirExtendedError) {
  struct Case {
    const char *what;
    void (*spoil)(OPENFILENAMEA &);
    DWORD error;
  } cases[] = {
      {"wrong size", [](OPENFILENAMEA &o) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
      {"hook asked, none given", [](OPENFILENAMEA &o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
      {"template asked, no module", [](OPENFILENAMEA &o) { o.Flags |= OFN_ENABLETEMPLATE, o.lpTemplateName = "X"; },
       CDERR_NOHINSTANCE},
  };
  for (const Case &c : cases) {
    OPENFILENAMEA ofn = ofn_;
    c.spoil(ofn);
    EXPECT_FALSE(GetOpenFileNameA(&ofn)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  // A buffer too small for the chosen path: the size it needs in its first
  // two bytes.
  char small[8] = "";
  ofn_.lpstrFile = small;
  ofn_.nMaxFile = sizeof small;
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "orders.dbf"); });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD needed;
  std::memcpy(&needed, small, sizeof needed);
  EXPECT_EQ(needed, sizeof "D:\\orders.dbf");
}

// Nobody can answer in a non-interactive process: Cancel at once.
TEST_F(FileDialogTest, ANonInteractiveRunAnswersCancelAtOnce) {
  SetNonInteractiveMode(true);
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  SetNonInteractiveMode(false);
}

TEST_F(FileDialogTest, TheOpenDialogLooksAsPinned) {
  session_.OnModal([&](HWND dialog) {
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(dialog);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/open_dialog.png", {48, 0.005});
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
}

}  // namespace
