// The look-in controls over the real database layer with an alias of a
// fixture configuration: the alias is listed, choosing it opens it and
// makes it the application's current database, and a cancelled dialog puts
// the start back; in databases-only mode the first entry is the session's
// default database.
#include "controls/look_in_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/combo_helpers.h"
#include "controls/look_in_test_dialog.h"
#include "controls/message_box.h"
#include "controls/recent_directories.h"
#include "data/access/database_layer_maker.h"
#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "foundation/current_directory.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "objects/application_object.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

TemplateBytes DatabaseLookInTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 70, "Open Table");
  bytes.Item(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 8, 8, 150, 120,
             CDirectoryAndDatabaseControls::kLookIn, kComboBoxClass, "");
  bytes.NamedItem(WS_TABSTOP, 164, 8, 48, 14, CDirectoryAndDatabaseControls::kBrowse, CGlyphButton::kClassName,
                  "&Browse");
  bytes.Item(WS_TABSTOP, 160, 50, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return bytes;
}


std::vector<std::string> LookInItems(HWND combo) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(std::string(text) + (SendMessageA(combo, CB_GETITEMDATA, i, 0) == 1 ? " (database)" : ""));
  }
  return items;
}

class LookInDatabasesTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg", "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) +
                                          "\\stock\n[DATABASES\\GONE\\INFO]\nTYPE=STANDARD\nPATH=" +
                                          WindowsName(temp_.path()) + "\\nowhere\n");
    temp_.write("stock/items.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Axe"}}));
    ValueRuntimeTest::SetUp();
    InstallDatabaseLayerMaker();
    SetApplicationObject(&application_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    InstallRecentDirectoryList();
    CFileName here;
    GetCurrentDirectoryNoSlash(here);
    here_ = here.Text();
    AddRecentDirectory(here_.c_str());
  }
  void TearDown() override {
    session_.Pump();
    SetRecentDirectoryList(nullptr);
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
    InstallDatabaseLayerObjects(nullptr);
    ValueRuntimeTest::TearDown();
  }
  std::string CurrentDatabase() {
    auto *list = GetInterfaceAs<IObjectArray>(application_.GetDatabases(), IID_IObjectArray);
    ISupports *database = list->CurrentDatabase(nullptr, 0);
    return database ? GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps)->DatabaseName(nullptr, 0) : "?";
  }

  RuntimeReadyScope ready_;
  TempDir temp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  DatabaseLayerApplication application_;
  IDatabaseLayerServices *previous_ = nullptr;
  std::string here_;
  TemplateBytes bytes_ = DatabaseLookInTemplate();
};

TEST_F(LookInDatabasesTest, ChoosingAnAliasOpensItAndCancelPutsTheStartBack) {
  LookInTestDialog dialog(bytes_, {});
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    const std::vector<std::string> items = LookInItems(combo);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), here_) << "directories first";
    EXPECT_NE(std::find(items.begin(), items.end(), "STOCK (database)"), items.end());
    EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end())) << "the aliases sorted";
    EXPECT_EQ(dialog.GetSelectedEntry(), here_) << "no database is current: the current directory";
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    EXPECT_TRUE(dialog.IsSelectedDatabase());
    EXPECT_EQ(CurrentDatabase(), "STOCK");
    EXPECT_NE(FindDatabaseByName(GetSessionContext(0), "STOCK"), nullptr) << "opened in the session";
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK")) << "chosen again: found, not opened twice";
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  EXPECT_EQ(CurrentDatabase(), "") << "the session's default database again";
}

TEST_F(LookInDatabasesTest, InDatabasesOnlyModeTheFirstEntryIsTheDefaultDatabase) {
  LookInTestDialog dialog(bytes_, {.directories = false});
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    const std::vector<std::string> items = LookInItems(combo);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "<None> (database)") << "the entry for no database first";
    EXPECT_NE(std::find(items.begin(), items.end(), "STOCK (database)"), items.end());
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const std::string &i) { return i == here_; }), 0)
        << "no directories";
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    EXPECT_EQ(CurrentDatabase(), "STOCK");
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(dialog.GetSelectedEntry(), "");
    EXPECT_TRUE(dialog.ApplySelection());
    EXPECT_EQ(CurrentDatabase(), "");
    CFileName now;
    GetCurrentDirectoryNoSlash(now);
    EXPECT_EQ(std::string(now.Text()), here_) << "no directory changed";
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
}

TEST_F(LookInDatabasesTest, AnAliasThatDoesNotOpenIsReportedAndTheLastPlaceStays) {
  MessageBoxPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  LookInTestDialog dialog(bytes_, {});
  int messages = 0;
  session_.OnModal([&](HWND) {
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    session_.OnModal([&](HWND message) {
      ++messages;
      char text[256] = {};
      GetWindowTextA(GetDlgItem(message, COrvikMessageBox::kTextItem), text, sizeof text);
      EXPECT_NE(std::string(text).find("Path not found"), std::string::npos) << "the engine's error: " << text;
      session_.Key(VK_RETURN);
    });
    EXPECT_FALSE(dialog.SelectEntry(dialog, true, "GONE"));
    EXPECT_EQ(dialog.GetSelectedEntry(), "STOCK") << "back on the place applied last";
    EXPECT_EQ(CurrentDatabase(), "STOCK");
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  EXPECT_EQ(messages, 1);
  SetErrorPresenter(previous);
}

// The driver list: the local drivers always, the others only when the
// session has aliases (the fixture has).
TEST_F(LookInDatabasesTest, TheDriverListOffersEveryDriverWhenAliasesExist) {
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 120, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(FillDriverCombo(combo, "PARADOX", nullptr));
  const std::vector<std::string> drivers = LookInItems(combo);
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "KORAL"), drivers.end());
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "PARADOX"), drivers.end());
  EXPECT_GT(drivers.size(), 2u) << "the aliases' drivers too";
  char selected[32] = {};
  GetWindowTextA(combo, selected, sizeof selected);
  EXPECT_STREQ(selected, "PARADOX");
  DestroyWindow(combo);
}

}  // namespace
