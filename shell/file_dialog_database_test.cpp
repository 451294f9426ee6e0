// The file dialog's database mode, with an alias over a folder of three
// tables, each case run with a double of the look-in list and with the
// dialog framework's combo: choosing the alias lists its tables and hides
// the file view (the combo also opens it and makes it the session's current
// database), a pattern narrows the list, the file system entry brings the
// file view and its filter back, Cancel puts the session's database back,
// and a typed table name is probed (open) or tested as a new name (save)
// with the type the remembered filter gives.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>
#include <vector>

#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "foundation/interface_ids.h"
#include "objects/application_object.h"
#include "foundation/res_string.h"
#include "foundation/window_error_presenter.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "reports/table_script_fixture.h"
#include "shell/file_dialog.h"
#include "shell/file_dialog_look_in.h"
#include "shell/file_dialog_look_in_combo.h"
#include "platform/win32/user/window_procedure.h"

namespace {

std::string DatabaseDialogText(HWND hwnd) {
  char text[512] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

HWND DatabaseDialogHookItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (HWND item = GetDlgItem(child, id)) return item;
  return nullptr;
}

// What the dialogs asked of their look-in lists.
struct LookInCalls {
  int remembered = 0, restored = 0;
};

// The look-in list's double: the file system, then the one alias "shop".
class LookInDouble : public IFileDialogLookIn {
 public:
  explicit LookInDouble(LookInCalls &calls) : calls_(calls) {}
  ~LookInDouble() override {
    if (database_) database_->Release();
  }
  void Attach(HWND combo) override {
    combo_ = combo;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(32147)));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("shop"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
  void ApplySelection() override {
    if (Selected() == 1 && !database_) database_ = NewDatabaseObject("shop");
  }
  ISupports *SelectedDatabase() override { return Selected() == 1 ? database_ : nullptr; }
  std::string SelectedText() override { return DatabaseDialogText(combo_); }
  void RememberSelection() override { ++calls_.remembered; }
  void RestoreOnCancel() override { ++calls_.restored; }

 private:
  LookInCalls &calls_;
  int Selected() const { return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)); }
  HWND combo_ = nullptr;
  ISupports *database_ = nullptr;
};

// The session's current database by name; empty for the standard one.
std::string DatabaseDialogCurrentDatabase() {
  IApplicationDatabases *databases = ApplicationDatabases();
  auto *list = databases ? GetInterfaceAs<IObjectArray>(databases->DatabaseList(nullptr, 0), IID_IObjectArray) : nullptr;
  ISupports *current = list ? list->CurrentDatabase(nullptr, 0) : nullptr;
  auto *props = current ? GetInterfaceAs<IDatabaseProps>(current, IID_IDatabaseProps) : nullptr;
  const char *name = props ? props->DatabaseName(nullptr, 0) : nullptr;
  return name ? name : "";
}

// Which look-in list the dialog gets.
enum class LookInKind { kDouble, kCombo };

class FileDialogDatabaseTest : public TableScriptTest, public ::testing::WithParamInterface<LookInKind> {
 protected:
  bool RealCombo() const { return GetParam() == LookInKind::kCombo; }
  void SetUp() override {
    // GONE names a folder that is not there.
    temp_.write("velmora-engine.cfg", "[DATABASES\\SHOP\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) +
                                          "\\shop\n[DATABASES\\GONE\\INFO]\nTYPE=STANDARD\nPATH=" +
                                          WindowsName(temp_.path()) + "\\gone\n");
    for (const char *table : {"shop/zebra.dbf", "shop/apples.dbf", "shop/customer.dbf"})
      temp_.write(table, KoralTableBytes(customerFields, {{"Ann", "   12.50"}}));
    TableScriptTest::SetUp();
    // The dialog starts on a drive of its own, so its picture names no
    // temporary folder.
    SetDriveRoot('D', temp_.path());
    SetLastFileDialogDirectory("D:\\");
    SetDisplayAttached(true);
    if (RealCombo())
      previous_ = SetFileDialogLookInMaker(MakeFileDialogLookInCombo);
    else
      previous_ = SetFileDialogLookInMaker([this] { return std::make_unique<LookInDouble>(calls_); });
    InitOpenTableSpec(result_);
    previousPresenter_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
    SetFileDialogLookInMaker(previous_);
    SetDisplayAttached(false);
    SetLastFileDialogDirectory("");
    session_.Pump();
    ResetDriveMap();
    TableScriptTest::TearDown();
  }

  // Chooses the look-in list's entry as a user does: the alias named, or
  // the file system (the first entry) when none is.
  void ChooseLookIn(HWND dialog, const char *alias) {
    HWND combo = DatabaseDialogHookItem(dialog, 2025);
    const LRESULT entry =
        alias ? SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(alias)) : 0;
    ASSERT_GE(entry, 0) << alias;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(2025, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  }
  std::vector<std::string> ListedTables(HWND dialog) {
    HWND list = GetDlgItem(dialog, 216);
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
  void TypeName(HWND dialog, const std::string &name) {
    SetDlgItemTextA(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    session_.Type(name);
    session_.Key(VK_RETURN);
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  WindowTestSession session_;
  WindowErrorPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  FileDialogLookInMaker previous_;
  LookInCalls calls_;
  OpenTableRequest result_{};
};

TEST_P(FileDialogDatabaseTest, AnAliasListsItsTablesAPatternNarrowsThemAndTheFilesComeBack) {
  const int tables[] = {0, 1};
  const std::string before = DatabaseDialogCurrentDatabase();
  std::unique_ptr<Surface> look;
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, lst2))) << "file mode first";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 216)));
    ChooseLookIn(dialog, "shop");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 216)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, lst2)));
    EXPECT_EQ(DatabaseDialogText(GetDlgItem(dialog, edt1)), "");
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0), -1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, cmb1)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, cmb2)));
    EXPECT_EQ(ListedTables(dialog), (std::vector<std::string>{"apples.dbf", "customer.dbf", "zebra.dbf"}));
    if (RealCombo()) EXPECT_EQ(strcasecmp(DatabaseDialogCurrentDatabase().c_str(), "shop"), 0) << "the alias is open";
    session_.Pump();
    look = CaptureWindow(dialog);
    TypeName(dialog, "*cust*");
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(dialog)) << "a pattern keeps the dialog open";
    EXPECT_EQ(ListedTables(dialog), std::vector<std::string>{"customer.dbf"});
    ChooseLookIn(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, lst2)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 216)));
    EXPECT_EQ(DatabaseDialogText(GetDlgItem(dialog, cmb1)), "Paradox tables (*.db)") << "the filter before the alias";
    EXPECT_EQ(DatabaseDialogText(GetDlgItem(dialog, edt1)), "*.db");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, cmb1)));
    // Cancel after the alias again: the session must not stay in it.
    ChooseLookIn(dialog, "shop");
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(ShowFileDialog(result_, "*.db", "Open Table", nullptr, kFileDialogDatabases, tables, 2, 0, nullptr,
                              nullptr, -1));
  if (RealCombo()) {
    EXPECT_EQ(DatabaseDialogCurrentDatabase(), before) << "Cancel returns the session to where it was";
  } else {
    EXPECT_EQ(calls_.remembered, 1);
    EXPECT_EQ(calls_.restored, 1) << "Cancel returns the session to where it was";
  }
  ASSERT_TRUE(look);
  ExpectGolden(*look, RealCombo() ? "shell/testdata/file_dialog_look_in_combo.png" : "shell/testdata/file_dialog_database.png",
               {48, 0.005});
}

// A name typed in database mode takes its type from the filter shown before
// the alias was chosen: a new name under ".dbf" is a Koral table.
TEST_P(FileDialogDatabaseTest, ANewTableNameTakesTheTypeOfTheRememberedFilter) {
  const int tables[] = {0, 1};
  struct Case {
    const char *initial;
    const char *typed;
    const char *table;
  } cases[] = {
      {"*.dbf", "fresh", "fresh.dbf"},
      {"*.db", "fresh", "fresh.db"},
      {"*.dbf", "fresh.dbf", "fresh.dbf"},
  };
  for (const Case &c : cases) {
    InitOpenTableSpec(result_);
    session_.OnModal([&](HWND dialog) {
      ChooseLookIn(dialog, "shop");
      TypeName(dialog, c.typed);
    });
    ASSERT_TRUE(ShowFileDialog(result_, c.initial, "Save Table", nullptr, kFileDialogSaveFlag | kFileDialogDatabases,
                               tables, 2, 0, nullptr, nullptr, -1))
        << c.initial;
    EXPECT_STREQ(result_.tableName, c.table);
    EXPECT_STRCASEEQ(result_.databaseName, "shop");
    EXPECT_NE(result_.database, nullptr);
  }
}

TEST_P(FileDialogDatabaseTest, AnOpenProbesTheTableAndRefusesOneThatIsNotThere) {
  const int tables[] = {0, 1};
  std::string told;
  session_.OnModal([&](HWND dialog) {
    ChooseLookIn(dialog, "shop");
    TypeName(dialog, "nothing");
  });
  session_.OnModal([&](HWND box) {
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (DatabaseDialogText(c).size() > told.size()) told = DatabaseDialogText(c);
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(dialog));
    HWND list = GetDlgItem(dialog, 216);
    SetFocus(list);
    session_.Key(VK_HOME);  // the selection's name goes into the name box
    session_.Key(VK_DOWN);
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(DatabaseDialogText(GetDlgItem(dialog, edt1)), "customer.dbf");
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(ShowFileDialog(result_, "*.dbf", "Open Table", nullptr, kFileDialogDatabases, tables, 2, 0, nullptr,
                             nullptr, -1));
  // The combo names the alias as the configuration spells it.
  EXPECT_EQ(told, std::string("Database ") + (RealCombo() ? "SHOP" : "shop") +
                      " has no table nothing.dbf that can be opened.");
  EXPECT_STREQ(result_.tableName, "customer.dbf");
  EXPECT_STRCASEEQ(result_.databaseName, "shop");
}

// `use ?` asks with the open dialog, which offers the aliases for a table:
// the table chosen in one opens in the current work area.
TEST_P(FileDialogDatabaseTest, UseWithAQuestionMarkOpensTheTableChosenInAnAlias) {
  IFileNameDialogs *before = SetFileNameDialogs(nullptr);
  InstallFileNameDialogs();
  session_.OnModal([&](HWND dialog) {
    ChooseLookIn(dialog, "shop");
    TypeName(dialog, "customer");
  });
  EXPECT_EQ(Run("use ?"), "");
  SetFileNameDialogs(before);
  EXPECT_EQ(Value("alias()"), "CUSTOMER");
  EXPECT_EQ(Value("reccount()"), "1");
  Run("use");
}

// The dialog framework's combo alone: an alias whose folder is gone.
class FileDialogLookInComboTest : public FileDialogDatabaseTest {};

TEST_P(FileDialogLookInComboTest, AnAliasThatDoesNotOpenLeavesTheDialogOnTheFileSystem) {
  const int tables[] = {0, 1};
  const std::string before = DatabaseDialogCurrentDatabase();
  std::string told;
  session_.OnModal([&](HWND dialog) { ChooseLookIn(dialog, "gone"); });
  session_.OnModal([&](HWND box) {
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (DatabaseDialogText(c).size() > told.size()) told = DatabaseDialogText(c);
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    HWND combo = DatabaseDialogHookItem(dialog, 2025);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0) << "back on the file system";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, lst2)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 216)));
    EXPECT_EQ(DatabaseDialogCurrentDatabase(), before);
    ChooseLookIn(dialog, "shop");  // the other alias still opens
    EXPECT_EQ(ListedTables(dialog), (std::vector<std::string>{"apples.dbf", "customer.dbf", "zebra.dbf"}));
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(ShowFileDialog(result_, "*.dbf", "Open Table", nullptr, kFileDialogDatabases, tables, 2, 0, nullptr,
                              nullptr, -1));
  EXPECT_NE(told.find("not found"), std::string::npos) << told;
  EXPECT_EQ(DatabaseDialogCurrentDatabase(), before);
}

INSTANTIATE_TEST_SUITE_P(LookIn, FileDialogLookInComboTest, ::testing::Values(LookInKind::kCombo),
                         [](const ::testing::TestParamInfo<LookInKind> &) { return "Combo"; });

INSTANTIATE_TEST_SUITE_P(LookIn, FileDialogDatabaseTest, ::testing::Values(LookInKind::kDouble, LookInKind::kCombo),
                         [](const ::testing::TestParamInfo<LookInKind> &info) {
                           return info.param == LookInKind::kCombo ? "Combo" : "Double";
                         });

}  // namespace
