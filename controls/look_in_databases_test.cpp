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
#include "controls/table_and_sql_controls.h"
#include "data/access/companion_position.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/access/table_query_owner.h"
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
#include "objects/child_objects.h"
#include "objects/dispatch_bag.h"
#include "objects/method_arguments.h"
#include "foundation/name_table.h"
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

// There is no OK button: the tests apply entries by calling the dialog's methods and leave with
// Escape.
TemplateBytes DatabaseLookInTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 70, "Open Table");
  bytes.Item(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 8, 8, 150, 120,
             CDirectoryAndDatabaseControls::kLookIn, kComboBoxClass, "");
  bytes.NamedItem(WS_TABSTOP, 164, 8, 48, 14, CDirectoryAndDatabaseControls::kBrowse, CGlyphButton::kClassName,
                  "&Browse");
  bytes.Item(WS_TABSTOP, 160, 50, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return bytes;
}


// Marks the items whose item data is 1 as databases, so that one comparison checks both text and
// kind. A directory keeps its bare path, while the alias STOCK reads "STOCK (database)".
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
  // The configuration and the table are written before the database layer starts, so that the
  // aliases are there when it reads its settings.
  void SetUp() override {
    // Two aliases are configured: the path of STOCK is created by the table written next, while
    // that of GONE is a directory nothing creates, which makes opening it fail.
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
    // The current directory is the one directory put on the recent list, so the tests can expect
    // it at the top, ahead of the aliases.
    AddRecentDirectory(here_.c_str());
  }
  // Takes things down roughly in reverse: the layer stops while the application object is still
  // installed, and the base fixture goes last.
  void TearDown() override {
    session_.Pump();
    SetRecentDirectoryList(nullptr);
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
    InstallDatabaseLayerObjects(nullptr);
    ValueRuntimeTest::TearDown();
  }
  // Tells two cases apart: an empty name is the session's default database, which has none, and
  // "?" means that no database is current at all.
  std::string CurrentDatabase() {
    auto *list = GetInterfaceAs<IObjectArray>(application_.GetDatabases(), IID_IObjectArray);
    ISupports *database = list->CurrentDatabase(nullptr, 0);
    return database ? GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps)->DatabaseName(nullptr, 0) : "?";
  }

  RuntimeReadyScope ready_;
  TempDir temp_;
  // Built from temp_.path(), so this member must stay declared after temp_. The variable is set
  // before SetUp starts the database layer.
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
    // The check starts at the second item because the first is the directory, which is not part of
    // the sorted aliases.
    EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end())) << "the aliases sorted";
    EXPECT_EQ(dialog.GetSelectedEntry(), here_) << "no database is current: the current directory";
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    EXPECT_TRUE(dialog.IsSelectedDatabase());
    EXPECT_EQ(CurrentDatabase(), "STOCK");
    // Being the application's current database and being open in the session are separate effects
    // of the choice, so each is checked.
    EXPECT_NE(FindDatabaseByName(GetSessionContext(0), "STOCK"), nullptr) << "opened in the session";
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK")) << "chosen again: found, not opened twice";
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  // Checked after DoModal has returned, because the restoring happens while the dialog is being
  // cancelled.
  EXPECT_EQ(CurrentDatabase(), "") << "the session's default database again";
}

TEST_F(LookInDatabasesTest, InDatabasesOnlyModeTheFirstEntryIsTheDefaultDatabase) {
  LookInTestDialog dialog(bytes_, {.directories = false});
  session_.OnModal([&](HWND box) {
    HWND combo = GetDlgItem(box, CDirectoryAndDatabaseControls::kLookIn);
    const std::vector<std::string> items = LookInItems(combo);
    ASSERT_FALSE(items.empty());
    // The entry is listed as "<None>", yet GetSelectedEntry answers an empty string for it further
    // down: the shown text is not the database's name.
    EXPECT_EQ(items.front(), "<None> (database)") << "the entry for no database first";
    EXPECT_NE(std::find(items.begin(), items.end(), "STOCK (database)"), items.end());
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const std::string &i) { return i == here_; }), 0)
        << "no directories";
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    EXPECT_EQ(CurrentDatabase(), "STOCK");
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the selection is applied by an explicit call.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(dialog.GetSelectedEntry(), "");
    // Going from STOCK back to the first entry makes the default database current again without
    // cancelling the dialog.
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
    // A place other than the starting one is applied first. Afterwards the selection can show
    // whether a failure returns to the last applied place, STOCK, or to the start.
    EXPECT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    // Registered before GONE is chosen, because the message box blocks inside SelectEntry until
    // Return closes it.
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
  // One failure must give one message, and the count also shows that the inner callback ran.
  EXPECT_EQ(messages, 1);
  // The presenter is a local variable, so the earlier one is put back before it goes out of scope.
  SetErrorPresenter(previous);
}

// The driver list: the local drivers always, the others only when the
// session has aliases (the fixture has).
TEST_F(LookInDatabasesTest, TheDriverListOffersEveryDriverWhenAliasesExist) {
  // A plain window without a dialog is enough here, as the combo is filled directly.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 120, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(FillDriverCombo(combo, "PARADOX", nullptr));
  const std::vector<std::string> drivers = LookInItems(combo);
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "KORAL"), drivers.end());
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "PARADOX"), drivers.end());
  // KORAL and PARADOX account for two entries, so a third has to come from the configured aliases.
  EXPECT_GT(drivers.size(), 2u) << "the aliases' drivers too";
  char selected[32] = {};
  // The window text of a drop-down list is that of its selected item, so this reads which driver
  // was preselected.
  GetWindowTextA(combo, selected, sizeof selected);
  EXPECT_STREQ(selected, "PARADOX");
  DestroyWindow(combo);
}

// The look-in controls with the table list, cancelled back to where they
// began.
class AliasTablesDialog : public CDialog, public CTableAndSQLControls {
 public:
  // The database flags keep their default of true, so the aliases are listed beside the
  // directories. The template is held by reference and must outlive the dialog.
  explicit AliasTablesDialog(const TemplateBytes &bytes) : bytes_(bytes) {}
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    CTableAndSQLControls::SubclassControls(*this);
    return CDialog::OnInitDialog();
  }
  // The starting place is restored before the base class ends the dialog, while the controls are
  // still attached.
  void OnCancel() override {
    RestoreOriginalLocation();
    CDialog::OnCancel();
  }

 private:
  const TemplateBytes &bytes_;
};

// Counts the icons asked for instead of placing controls.
class TableQueryIconMaker : public ICompanionIconMaker {
 public:
  // Answering false reports every object as still without an icon.
  bool HasCompanionIcon(ISupports *, ISupports *) override { return false; }
  void MakeCompanionIcon(ISupports *, ISupports *, int32_t) override { ++made; }
  int made = 0;
};

// Count is called with an empty argument list: the number of arguments is 0, so the blank va_list
// just fills the parameter.
int32_t RowsOfTableQuery(ISupports *rowset) {
  va_list list{};
  return RowsetOf(rowset)->Count(CMethodArguments(0, list));
}

// Looks a member up by name and answers null when it is missing or holds something other than an
// object. No reference is added for the caller, and the cell is released before the return, so the
// pointer is good only while the owner keeps the object.
ISupports *OwnerMember(CBDispatchBag &owner, const char *name) {
  uint32_t handle = 0;
  if (!owner.FindMember(InternNameCopy(name), &handle, 0)) return nullptr;
  CVar cell;
  CVar::Init(cell);
  owner.GetValue(handle, cell);
  ISupports *object = cell.tag == TAG_OBJECT ? CVar::GetObject(cell) : nullptr;
  CVar::Release(cell);
  return object;
}

// A form's expert: the selected table of an alias or of a directory becomes
// the form's one query, with the alias's database beside it; a statement
// that fails is shown once and answers false.
TEST_F(LookInDatabasesTest, TheSelectedTableBecomesTheOwnersQuery) {
  // The statement names its table through the alias, so it works from a directory that holds no
  // table. Leaving out 'Saw' makes its result differ in size from the table itself.
  temp_.write("work/orders.sql", "select * from :STOCK:items where name <> 'Saw'");
  temp_.write("work/bad.sql", "select from where");
  // Replaces the fixture's table of one row by three rows: the whole table counts 3, the SQL
  // file's result 2.
  temp_.write("stock/items.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Axe"}, {"Saw"}, {"Vice"}}));
  const std::string work = WindowsName(temp_.path()) + "\\work";
  TemplateBytes bytes = DatabaseLookInTemplate();
  bytes.Item(WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 8, 26, 150, 40, CTableAndSQLControls::kTableList, kListBoxClass, "");
  bytes.Item(WS_TABSTOP, 164, 26, 48, 14, CTableAndSQLControls::kOpenButton, kButtonClass, "&Open");
  MessageBoxPresenter presenter;
  IErrorPresenter *previousPresenter = SetErrorPresenter(&presenter);
  TableQueryIconMaker icons;
  ICompanionIconMaker *previousMaker = SetCompanionIconMaker(&icons);
  auto *owner = new CBDispatchBag;
  // Counts what the owner holds of a class at the moment of the call, so it can be asked again
  // after each step.
  auto held = [&](const char *className) { return CollectChildObjectsByClass(owner, className).size(); };
  AliasTablesDialog dialog(bytes);
  int messages = 0;
  session_.OnModal([&](HWND box) {
    HWND list = GetDlgItem(box, CTableAndSQLControls::kTableList);
    // Answers whether the table is listed. When it is not, LB_ERR is -1, and passing that on
    // clears the selection.
    auto select = [&](const char *table) {
      const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(table));
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
      return at != LB_ERR;
    };
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    int chosen = -1;
    ISupports *query = nullptr, *rowset = nullptr;

    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_FALSE(dialog.CreateQueryForSelection(chosen, owner, query, rowset));
    EXPECT_EQ(chosen, 0) << "no table selected";
    EXPECT_EQ(held("Query"), 0u);

    // The alias's table; the choice replaces the form's earlier query.
    AddTableQueryToOwner(owner, work + "\\orders.sql", query, rowset);
    // The call leaves the test with a reference of its own. Once it is released, the owner alone
    // keeps the query, and the next choice can replace it.
    query->Release();
    ASSERT_TRUE(dialog.SelectEntry(dialog, true, "STOCK"));
    // The table list is refilled by hand after the place has changed, so that it shows the tables
    // of STOCK.
    dialog.FillTables(dialog);
    ASSERT_TRUE(select("items.dbf")) << "the alias's tables are listed";
    ASSERT_TRUE(dialog.CreateQueryForSelection(chosen, owner, query, rowset));
    EXPECT_EQ(chosen, 1);
    // A table of an alias is named with the alias between colons, and a table of a directory with
    // its full path.
    EXPECT_EQ(dialog.chosenTable, ":STOCK:items.dbf");
    EXPECT_EQ(dialog.chosenDatabase, "STOCK");
    EXPECT_EQ(held("Query"), 1u) << "the earlier query went";
    EXPECT_EQ(OwnerMember(*owner, "query1"), query) << "the first free name";
    EXPECT_EQ(RowsOfTableQuery(rowset), 3);
    ISupports *database = OwnerMember(*owner, "database1");
    ASSERT_NE(database, nullptr);
    // The query has to refer to the very object the owner holds as database1, not to another one
    // with the same name.
    EXPECT_EQ(GetInterfaceAs<IQueryProps>(query, IID_IQueryProps)->Database(nullptr, 0), database);
    query->Release();

    // The same alias again keeps its database; a second query may be built
    // beside the first.
    ASSERT_TRUE(dialog.CreateQueryForSelection(chosen, owner, query, rowset));
    query->Release();
    // The same pointer as before shows that the database object was kept, not dropped and built
    // anew.
    EXPECT_EQ(OwnerMember(*owner, "database1"), database);
    // Unlike CreateQueryForSelection, this adds a query without removing the earlier one: the
    // owner then holds two queries that share one database.
    dialog.BuildTableReference("items", owner, query, rowset);
    EXPECT_EQ(RowsOfTableQuery(rowset), 3);
    query->Release();
    EXPECT_EQ(held("Query"), 2u);
    EXPECT_EQ(held("Database"), 1u);

    // A directory's SQL file: no database is kept.
    ASSERT_TRUE(dialog.SelectEntry(dialog, true, work));
    dialog.FillTables(dialog);
    ASSERT_TRUE(select("orders.sql"));
    ASSERT_TRUE(dialog.CreateQueryForSelection(chosen, owner, query, rowset));
    EXPECT_EQ(dialog.chosenTable, work + "\\orders.sql");
    EXPECT_EQ(dialog.chosenDatabase, "");
    // Of Axe, Saw and Vice the statement leaves out Saw, so two rows remain.
    EXPECT_EQ(RowsOfTableQuery(rowset), 2);
    // Moving from the alias to a directory also removes the database object that the earlier
    // choice had put in the owner.
    EXPECT_EQ(held("Database"), 0u);
    query->Release();

    // A statement that fails is shown once; the last choice is kept.
    session_.OnModal([&](HWND) {
      ++messages;
      session_.Key(VK_RETURN);
    });
    ASSERT_TRUE(select("bad.sql"));
    // The result and the chosen value answer different questions: false with 0 means nothing was
    // selected, false with 1 that the selected table could not be opened.
    EXPECT_FALSE(dialog.CreateQueryForSelection(chosen, owner, query, rowset));
    EXPECT_EQ(chosen, 1) << "a table was chosen";
    // No query comes back after a failure, so there is no reference to release here.
    EXPECT_EQ(query, nullptr);
    // The query of the previous choice is gone as well, although chosenTable still names it.
    EXPECT_EQ(held("Query"), 0u);
    EXPECT_EQ(dialog.chosenTable, work + "\\orders.sql");
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  // Released after the dialog has closed, as the callback works with the owner until then. The
  // icon maker and presenter are put back before the local ones go out of scope.
  owner->Release();
  SetCompanionIconMaker(previousMaker);
  SetErrorPresenter(previousPresenter);
}

}  // namespace
