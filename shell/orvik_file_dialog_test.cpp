// The program's file dialog as a user meets it over a fixture folder mapped
// as drives C: and D:: where it starts and which filter it selects, the
// default extension, its own refusals (a missing file, a file to be
// replaced), the action buttons' answer, and Cancel.
#include "shell/orvik_file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_host.h"
#include "platform/win32/user/win_help.h"
#include "foundation/runtime_settings.h"
#include "foundation/window_error_presenter.h"
#include "foundation/settings_test_support.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "shell/file_dialog.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

std::string OrvikDialogText(HWND hwnd) {
  char text[512] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// The hook dialog: the system dialog's child that holds the control.
HWND OrvikDialogHookItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (HWND item = GetDlgItem(child, id)) return item;
  return nullptr;
}

class OrvikFileDialogTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    fixture_.write("work/a.jfm", "f");
    fixture_.write("work/b.js", "s");
    fixture_.write("a.jfm", "f");
    fixture_.write("x.dbf", "t");
    fixture_.write("kept.txt", "k");
    SetDriveRoot('C', fixture_.path());
    SetDriveRoot('D', fixture_.path());
    SetDisplayAttached(true);
    SetLastFileDialogDirectory("D:\\");
    InitOpenTableSpec(result_);
    previousPresenter_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
    SetDisplayAttached(false);
    SetLastFileDialogDirectory("");
    session_.Pump();
    ResetDriveMap();
  }
  void TypeName(HWND dialog, const std::string &name) {
    SetDlgItemTextA(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    session_.Type(name);
    session_.Key(VK_RETURN);
  }
  // The next message box: its longest text is kept and the key pressed.
  void AnswerBox(std::string &text, BYTE key) {
    session_.OnModal([this, &text, key](HWND box) {
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (OrvikDialogText(c).size() > text.size()) text = OrvikDialogText(c);
      session_.Key(key);
    });
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  WindowErrorPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  TempDir fixture_;
  OpenTableRequest result_{};
};

TEST_F(OrvikFileDialogTest, ASaveDialogForAnExtensionShowsItsMaskAndAddsIt) {
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, edt1)), "*.js");
    EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, cmb1)), "Scripts (*.js)");
    TypeName(dialog, "page");
  });
  ASSERT_TRUE(ShowFileDialogForExtension(result_, "Save Script", ".js", true, false, nullptr, -1));
  EXPECT_STREQ(result_.tableName, "D:\\page.js");
  EXPECT_STREQ(result_.databaseName, "");
  EXPECT_EQ(LastFileDialogDirectory(), "D:\\");
}

// The folder comes from the name (a root keeps its backslash), and the
// filter of the name's type is selected.
TEST_F(OrvikFileDialogTest, TheInitialNameGivesTheFolderTheNameAndTheFilter) {
  const int formsAndScripts[] = {12, 4};
  struct Case {
    const char *initial;
    const char *folder;
    const char *name;
    const char *filter;
  } cases[] = {
      {"C:\\work\\a.jfm", "C:\\work", "a.jfm", "Forms (*.jfm)"},
      {"D:\\b.js", "D:\\", "b.js", "Scripts (*.js)"},
      {"D:\\x.dbf", "D:\\", "x.dbf", "Scripts (*.js)"},
  };
  for (const Case &c : cases) {
    std::strcpy(result_.tableName, "kept");
    session_.OnModal([&](HWND dialog) {
      EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, cmb2)), c.folder) << c.initial;
      EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, edt1)), c.name) << c.initial;
      EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, cmb1)), c.filter) << c.initial;
      session_.Key(VK_ESCAPE);
    });
    EXPECT_FALSE(ShowFileDialog(result_, c.initial, "Open", nullptr, 0, formsAndScripts, 2, 0, nullptr, nullptr, -1));
    EXPECT_STREQ(result_.tableName, "kept") << "Cancel leaves the result as it was";
  }
}

TEST_F(OrvikFileDialogTest, AMissingFileIsRefusedAndAReplacedOneAskedAbout) {
  const int forms[] = {4};
  std::string missing;
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "missing.jfm"); });
  AnswerBox(missing, VK_RETURN);
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(dialog)) << "still open";
    TypeName(dialog, "a");
  });
  ASSERT_TRUE(ShowFileDialog(result_, "D:\\*.jfm", "Open Form", nullptr, 0, forms, 1, 0, nullptr, nullptr, -1));
  EXPECT_EQ(missing, "D:\\missing.jfm does not exist.");
  EXPECT_STREQ(result_.tableName, "D:\\a.jfm");

  // With safety on a save asks before replacing; No keeps the dialog open.
  GetRuntimeSettings().safety = true;
  std::string question;
  std::string other;
  InitOpenTableSpec(result_);
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "a.jfm"); });
  AnswerBox(question, 'N');
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "new.jfm"); });
  ASSERT_TRUE(ShowFileDialog(result_, "D:\\*.jfm", "Save Form", "jfm", kFileDialogSaveFlag, forms, 1, 0, nullptr,
                             nullptr, -1));
  EXPECT_EQ(question, "a.jfm already exists. Do you want to replace it?");
  EXPECT_STREQ(result_.tableName, "D:\\new.jfm");

  // The narrow save whose caller asks itself is not asked here; with
  // safety off nothing is asked either.
  CFileName chosen;
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "a.jfm"); });
  ASSERT_TRUE(ShowFileDialog(chosen, "D:\\*.jfm", "Save Form", "*.jfm", kFileDialogSave, forms, 1));
  EXPECT_STREQ(chosen, "D:\\a.jfm");
  GetRuntimeSettings().safety = false;
  session_.OnModal([&](HWND dialog) { TypeName(dialog, "a.jfm"); });
  ASSERT_TRUE(ShowFileDialog(result_, "D:\\*.jfm", "Save Form", "jfm", kFileDialogSaveFlag, forms, 1, 0, nullptr,
                             nullptr, -1));
  GetRuntimeSettings().safety = true;
}

// The action buttons show the form type's two actions; the one selected is
// the answer, and a table's name under the form filter answers the first.
TEST_F(OrvikFileDialogTest, TheActionButtonsAnswerTheChoiceAndATablesNameTheFirstAction) {
  const int formsAndTables[] = {4, 0};
  struct Case {
    const char *typed;
    int press;  // 0: leave the selection
    int action;
  } cases[] = {
      {"a.jfm", 0, kFileDialogSecondAction},
      {"a.jfm", kFileDialogFirstAction, kFileDialogFirstAction},
      {"x.dbf", 0, kFileDialogFirstAction},
  };
  for (const Case &c : cases) {
    int action = 0;
    std::string first, second;
    bool secondChecked = false;
    session_.OnModal([&](HWND dialog) {
      first = OrvikDialogText(OrvikDialogHookItem(dialog, kFileDialogFirstAction));
      second = OrvikDialogText(OrvikDialogHookItem(dialog, kFileDialogSecondAction));
      secondChecked = SendMessageA(OrvikDialogHookItem(dialog, kFileDialogSecondAction), BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (c.press) session_.Click(OrvikDialogHookItem(dialog, c.press), POINT{4, 6});
    });
    session_.OnModal([&](HWND dialog) { TypeName(dialog, c.typed); });
    ASSERT_TRUE(ShowFileDialog(result_, "D:\\*.jfm", "Open", nullptr, 0, formsAndTables, 2, 0, &action, nullptr, -1));
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_TRUE(secondChecked) << "a form has two actions and is no table: the second is selected";
    EXPECT_EQ(action, c.action) << c.typed << " " << c.press;
  }
}

TEST_F(OrvikFileDialogTest, ASaveProposesTheNameWithTheDefaultExtension) {
  const int pages[] = {14};
  std::strcpy(result_.tableName, "page");
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(OrvikDialogText(GetDlgItem(dialog, edt1)), "page.html");
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(ShowFileDialog(result_, "", nullptr, "html", kFileDialogSaveFlag, pages, 1, 0, nullptr, nullptr, -1));
  EXPECT_STREQ(result_.tableName, "D:\\page.html");
}

// A dialog the window layer cannot make (its template is not in the
// resource library) is run-time error 107, and the result stays as it was.
TEST_F(OrvikFileDialogTest, ADialogThatCannotBeMadeIsError107) {
  const int forms[] = {4};
  int action = 0;
  std::strcpy(result_.tableName, "kept");
  const HMODULE library = ResourceModule();
  SetResourceModule(nullptr);
  const int error = RaisedError(
      [&] { ShowFileDialog(result_, "D:\\*.jfm", "Forms", nullptr, 0, forms, 1, 0, &action, nullptr, -1); });
  SetResourceModule(library);
  EXPECT_EQ(error, 107);
  EXPECT_STREQ(result_.tableName, "kept");
  EXPECT_EQ(action, 0);
}

class FileDialogHelpHost : public DefaultRuntimeHost {
 public:
  void ShowHelp(UINT command, ULONG_PTR data) override { topics.push_back(command == HELP_CONTEXT ? data : 0); }
  std::vector<ULONG_PTR> topics;
};

// Help opens the caller's topic, else the open or the save dialog's own.
TEST_F(OrvikFileDialogTest, HelpOpensTheDialogsTopic) {
  const int forms[] = {4};
  FileDialogHelpHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  struct Case {
    int flags;
    int context;
  } cases[] = {{0, -1}, {kFileDialogSaveFlag, -1}, {0, 900}};
  for (const Case &c : cases) {
    session_.OnModal([&](HWND dialog) {
      SendMessageA(GetDlgItem(dialog, pshHelp), BM_CLICK, 0, 0);
      session_.Key(VK_ESCAPE);
    });
    ShowFileDialog(result_, "D:\\*.jfm", "Forms", nullptr, c.flags, forms, 1, 0, nullptr, nullptr, c.context);
  }
  SetRuntimeHost(previous);
  EXPECT_EQ(host.topics, (std::vector<ULONG_PTR>{575, 581, 900}));
}

}  // namespace
