// The workspace's record commands on a running form: moving through the
// rows of the form's rowset (staying on the last and first rows), deleting
// a row, locating and filtering by form with the items' texts by state,
// the rules that enable the items, the quick form's missing edit item, and
// the current work area's records when the form has no rowset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/message_box.h"
#include "data/access/query_object.h"
#include "data/engine/work_areas.h"
#include "foundation/missing_service.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/menu.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window.h"
#include "reports/table_script_fixture.h"
#include "server/form_table_dialogs.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// What an update handler made of a menu item or button.
class RecordedCmdUI : public CCmdUI {
 public:
  explicit RecordedCmdUI(UINT id) { m_nID = id; }
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    ++enables;
  }
  void SetText(LPCSTR text) override { this->text = text ? text : ""; }

  bool enabled = false;
  int enables = 0;
  std::string text;
};

std::string WindowTextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The table dialogs as a test sees them: what was asked, and a query run
// for the counting and calculating dialogs' results.
class RecordingTableDialogs final : public IFormTableDialogs {
 public:
  RecordingTableDialogs() { previous_ = SetFormTableDialogs(this); }
  ~RecordingTableDialogs() override { SetFormTableDialogs(previous_); }
  void Find(ISupports *rowset, ISupports *start) override { Note("find", rowset, start); }
  void Replace(ISupports *rowset, ISupports *start) override { Note("replace", rowset, start); }
  void DeleteRecords(ISupports *rowset, ISupports *query) override {
    Note("delete records", rowset, nullptr);
    EXPECT_NE(query, nullptr);
  }
  void Sort(ISupports *rowset) override { Note("sort", rowset, nullptr); }
  bool Count(ISupports *rowset, ISupports *query) override {
    Note("count", rowset, nullptr);
    return RunResultQuery(query);
  }
  bool Calculate(ISupports *rowset, ISupports *query, std::vector<std::string> &names) override {
    Note("calculate", rowset, nullptr);
    names = {"N"};
    return RunResultQuery(query);
  }
  void ShowCalculationResults(const std::vector<std::string> &names, const std::vector<std::string> &values) override {
    shownNames = names;
    shownValues = values;
  }

  std::vector<std::string> calls;
  std::string resultSql;
  std::vector<std::string> shownNames, shownValues;
  ISupports *formRowset = nullptr;

 private:
  void Note(const char *what, ISupports *rowset, ISupports *start) {
    calls.push_back(std::string(what) + (rowset == formRowset ? "" : " (another rowset)") + (start ? " from a field" : ""));
  }
  bool RunResultQuery(ISupports *query) {
    if (resultSql.empty()) return false;
    auto *props = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
    if (!props) return false;
    props->Sql(resultSql.c_str(), 1);
    props->RequestLive(0, 1);
    props->Active(1, 1);
    return true;
  }
  IFormTableDialogs *previous_ = nullptr;
};

class FormRecordCommandsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form(\"rows\")");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("f = null; q = null; r = null");
    Run("close all");
    TableScriptTest::TearDown();
  }
  // The form shows the rows of a query on the table.
  void ShowRowsOf(const std::string &table) {
    ASSERT_EQ(Run("q = new Query(\"select * from " + table + "\"); r = q.rowset; r.autoEdit = false; f.rowset = r"), "");
  }
  void Command(UINT id) { form->OnCmdMsg(WM_COMMAND, id, CN_COMMAND, nullptr); }
  RecordedCmdUI Update(UINT id) {
    RecordedCmdUI ui(id);
    form->OnCmdMsg(WM_COMMAND, id, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui);
    return ui;
  }
  // The name on the row the rowset is on, "" at the end of the set.
  std::string Row() {
    if (Run("? r.endOfSet") == "true\n") return "";
    std::string name = Run("? r.fields[\"name\"].value").c_str();
    name.erase(name.find_last_not_of(" \n") + 1);
    return name;
  }

  CDefWind *form = nullptr;
};

TEST_F(FormRecordCommandsTest, MovingThroughTheRowsStaysOnTheFirstAndTheLast) {
  ShowRowsOf("people");
  struct Case {
    const char *start;
    UINT command;
    const char *row;
    const char *why;
  } cases[] = {
      {"r.first()", 3132, "Bob", "next"},
      {"r.first()", 3134, "Bob", "next, the other id"},
      {"r.last()", 3132, "Cy", "next on the last row comes back to it"},
      {"r.last()", 3131, "Bob", "previous"},
      {"r.first()", 3133, "Ann", "previous on the first row stays on it"},
      {"r.first()", 3136, "Cy", "last"},
      {"r.last()", 3135, "Ann", "first"},
  };
  for (const Case &c : cases) {
    Run(c.start);
    Command(c.command);
    EXPECT_EQ(Row(), c.row) << c.why;
  }
}

TEST_F(FormRecordCommandsTest, DeletingTheLastRowShowsTheOneBeforeAndTheOnlyRowLeavesNone) {
  Run("set deleted on");
  ShowRowsOf("people");
  Run("r.last()");
  Command(3111);
  EXPECT_EQ(Row(), "Bob") << "the set at its end after the delete, one row back";
  EXPECT_EQ(Run("? r.count()"), "         2\n");
  ShowRowsOf("customer");
  Command(3111);
  EXPECT_EQ(Run("? r.endOfSet"), "true\n") << "nothing to go back to";
  RecordedCmdUI ui = Update(3111);
  EXPECT_EQ(ui.enables, 0) << "at the end of the set the item keeps its state";
  Command(3111);
  EXPECT_EQ(Run("? r.endOfSet"), "true\n") << "nothing deleted at the end of the set";
}

TEST_F(FormRecordCommandsTest, LocateBeginsThenAppliesWithTheItemNamingWhatItWillDo) {
  ShowRowsOf("people");
  RecordedCmdUI ui = Update(2155);
  EXPECT_TRUE(ui.enabled);
  EXPECT_EQ(ui.text, LoadResourceText(31720, 255));
  Command(2155);
  EXPECT_EQ(Run("? r.state"), "         5\n") << "the locate begun";
  ui = Update(2155);
  EXPECT_EQ(ui.text, LoadResourceText(31721, 255));
  EXPECT_EQ(Update(30012).text, LoadResourceText(30043, 255));
  EXPECT_TRUE(Update(2026).enabled) << "a locate can be abandoned";
  Run("r.fields[\"name\"].value = \"Cy\"");
  Command(2155);
  EXPECT_EQ(Row(), "Cy") << "the locate applied";
  EXPECT_EQ(Update(2155).text, LoadResourceText(31720, 255));
  // A locate that finds nothing leaves the set at its end; the command
  // says so and moves one row back, onto the last row.
  EXPECT_EQ(Run("r.first(); r.beginLocate(); r.fields[\"name\"].value = \"Zed\"; ? r.applyLocate(), r.endOfSet"),
            "false true\n");
  Run("r.first()");
  Command(2155);
  Run("r.fields[\"name\"].value = \"Zed\"");
  const int boxes = presenter.boxes;
  Command(2155);
  EXPECT_EQ(presenter.boxes, boxes + 1);
  EXPECT_EQ(presenter.boxText, LoadResourceText(31924, 255));
  EXPECT_EQ(Run("? r.state"), "         1\n");
  EXPECT_EQ(Row(), "Cy");
}

TEST_F(FormRecordCommandsTest, FilterBeginsAppliesAndClears) {
  ShowRowsOf("people");
  EXPECT_FALSE(Update(2157).enabled) << "no filter to clear";
  EXPECT_EQ(Update(2156).text, LoadResourceText(31722, 255));
  Command(2156);
  EXPECT_EQ(Update(2156).text, LoadResourceText(31723, 255));
  EXPECT_EQ(Update(30012).text, LoadResourceText(30044, 255));
  Run("r.fields[\"state\"].value = \"NY\"");
  Command(2156);
  EXPECT_EQ(Row(), "Bob");
  EXPECT_EQ(Run("? r.count()"), "         1\n");
  Run("r.filter = \"state = 'CA'\"");
  EXPECT_TRUE(Update(2157).enabled);
  Command(2157);
  EXPECT_EQ(Value("r.filter"), "");
  EXPECT_EQ(Run("? r.count()"), "         3\n");
}

TEST_F(FormRecordCommandsTest, TheItemsFollowTheRowsetsState) {
  ShowRowsOf("people");
  EXPECT_TRUE(Update(3135).enabled);
  EXPECT_TRUE(Update(3110).enabled) << "add in browse state";
  EXPECT_TRUE(Update(3109).enabled) << "edit in browse state";
  EXPECT_FALSE(Update(2024).enabled) << "nothing to save";
  EXPECT_FALSE(Update(2026).enabled) << "nothing to abandon";
  EXPECT_TRUE(Update(3140).enabled);
  EXPECT_EQ(Update(30012).text, LoadResourceText(30040, 255));
  Command(3110);
  EXPECT_EQ(Run("? r.state"), "         3\n");
  EXPECT_FALSE(Update(3110).enabled) << "an untouched new row is not added again";
  EXPECT_FALSE(Update(3109).enabled);
  EXPECT_TRUE(Update(2026).enabled);
  EXPECT_EQ(Update(30012).text, LoadResourceText(30042, 255));
  Run("r.fields[\"name\"].value = \"Di\"");
  EXPECT_TRUE(Update(3110).enabled) << "a changed new row may be followed by another";
  EXPECT_TRUE(Update(2024).enabled);
  Command(2024);
  EXPECT_EQ(Run("? r.state"), "         1\n");
  EXPECT_EQ(Run("? r.count()"), "         4\n") << "saved";
  Command(3109);
  EXPECT_EQ(Run("? r.state"), "         2\n");
  EXPECT_EQ(Update(30012).text, LoadResourceText(30041, 255));
  Run("r.fields[\"name\"].value = \"Ed\"");
  Command(2026);
  EXPECT_EQ(Run("? r.state"), "         1\n");
  EXPECT_EQ(Row(), "Di") << "the change abandoned";
}

TEST_F(FormRecordCommandsTest, AQuickFormHasNoEditItem) {
  ShowRowsOf("people");
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuA(menu, MF_STRING, 3109, "&Edit Record");
  ::AppendMenuA(menu, MF_STRING, 3110, "&Add Record");
  CMenu wrapper;
  wrapper.m_hMenu = menu;
  RecordedCmdUI ui(3109);
  ui.m_pMenu = &wrapper;
  form->OnCmdMsg(WM_COMMAND, 3109, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui);
  EXPECT_EQ(::GetMenuItemCount(menu), 2) << "a form on a query keeps it";
  EXPECT_TRUE(ui.enabled);
  Run("f.__runTableInfo = \"0people.dbf\"");
  form->OnCmdMsg(WM_COMMAND, 3109, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui);
  EXPECT_EQ(::GetMenuItemCount(menu), 1);
  EXPECT_EQ(::GetMenuItemID(menu, 0), 3110u);
  wrapper.m_hMenu = nullptr;
  ::DestroyMenu(menu);
}

TEST_F(FormRecordCommandsTest, WithoutARowsetTheCommandsWorkOnTheCurrentWorkArea) {
  EXPECT_FALSE(Update(3135).enabled) << "no rowset, no table";
  EXPECT_FALSE(Update(3110).enabled);
  EXPECT_FALSE(Update(2024).enabled);
  EXPECT_FALSE(Update(3111).enabled);
  EXPECT_FALSE(Update(2155).enabled);
  Command(3132);  // nothing to move: nothing happens
  Run("use people");
  EXPECT_TRUE(Update(3135).enabled);
  EXPECT_TRUE(Update(3110).enabled) << "a new record can be begun in a table in use";
  EXPECT_TRUE(Update(2024).enabled);
  EXPECT_FALSE(Update(3109).enabled) << "editing is a rowset's";
  EXPECT_FALSE(Update(2155).enabled) << "locating is a rowset's";
  struct Case {
    const char *start;
    UINT command;
    const char *record;
  } cases[] = {{"go top", 3132, "2"}, {"go bottom", 3132, "3"}, {"go bottom", 3131, "2"},
               {"go bottom", 3135, "1"}, {"go top", 3136, "3"}};
  for (const Case &c : cases) {
    Run(c.start);
    Command(c.command);
    EXPECT_EQ(Value("recno()"), c.record) << c.start << " then " << c.command;
  }
  // The record lock, on a table open shared, named by what it will do.
  RecordedCmdUI lock = Update(3112);
  EXPECT_TRUE(lock.enabled);
  EXPECT_EQ(lock.text, LoadResourceText(31568, 255));
  Command(3112);
  EXPECT_EQ(Update(3112).text, LoadResourceText(31569, 255)) << "locked";
  Command(3112);
  EXPECT_EQ(Update(3112).text, LoadResourceText(31568, 255)) << "released";
  Command(3110);
  Run("replace name with \"Di\"");
  Command(2024);
  EXPECT_EQ(Run("? reccount()"), "         4\n") << "the new record posted";
}

TEST_F(FormRecordCommandsTest, TheOtherTableItemsHaveFixedRules) {
  struct Case {
    UINT id;
    int enables;
    bool enabled;
    const char *why;
  } cases[] = {
      {2161, 1, false, "without a table"}, {2174, 1, false, "always off"},
      {57638, 1, false, "paste link: always off"}, {57856, 1, false, "insert object"},
      {57857, 1, false, "edit links"}, {2098, 1, false, "object verb"},
      {2162, 0, false, "left to the class library"}, {2173, 0, false, "left"}, {2175, 0, false, "left"},
      {2183, 0, false, "left"}, {3113, 0, false, "left"}, {3130, 0, false, "left"},
      {3112, 1, false, "no table to lock in"},
  };
  for (const Case &c : cases) {
    RecordedCmdUI ui = Update(c.id);
    EXPECT_EQ(ui.enables, c.enables) << c.id << " " << c.why;
    EXPECT_EQ(ui.enabled, c.enabled) << c.id << " " << c.why;
  }
  Run("use people");
  EXPECT_TRUE(Update(2161).enabled) << "with a table";
  Run("use people exclusive");
  EXPECT_FALSE(Update(3112).enabled) << "no record locks on a table open exclusively";
}

// The table dialogs on the form's rowset: each offered by the rowset's
// state and none without a rowset; counting shows each count in a message
// box, calculating hands the results to the results dialog; without the
// dialogs installed a command is not available.
TEST_F(FormRecordCommandsTest, TableDialogsWorkOnTheFormsRowset) {
  WindowTestSession session;
  RecordingTableDialogs dialogs;
  for (UINT id : {2151u, 2152u, 2172u, 2182u, 2184u, 2185u}) {
    EXPECT_FALSE(Update(id).enabled) << id << " without a rowset";
    Command(id);
  }
  EXPECT_TRUE(dialogs.calls.empty());
  ShowRowsOf("people");
  dialogs.formRowset = CVar::GetObject(*NameVariable(LookupName("r")));
  for (UINT id : {2151u, 2152u, 2172u, 2182u, 2184u, 2185u}) EXPECT_TRUE(Update(id).enabled) << id;
  Command(2151);
  Command(2152);
  Command(2172);
  Command(2182);
  Command(2184);
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"find", "replace", "delete records", "sort", "count"}))
      << "a count cancelled shows nothing";
  dialogs.resultSql = "select count(*) as N from people";
  std::string boxCaption, boxText;
  session.OnModal([&](HWND box) {
    boxCaption = WindowTextOf(box);
    boxText = WindowTextOf(GetDlgItem(box, COrvikMessageBox::kTextItem));
    session.Key(VK_RETURN);
  });
  Command(2184);
  EXPECT_EQ(boxCaption, "Count");
  EXPECT_EQ(boxText, "3 records");
  Command(2185);
  EXPECT_EQ(dialogs.shownNames, std::vector<std::string>{"N"});
  ASSERT_EQ(dialogs.shownValues.size(), 1u);
  EXPECT_EQ(dialogs.shownValues[0].substr(dialogs.shownValues[0].find_first_not_of(' ')), "3");
  // At the end of the set nothing can be deleted.
  Run("r.last(); r.next()");
  EXPECT_FALSE(Update(2172).enabled);
  EXPECT_TRUE(Update(2182).enabled);
  SetFormTableDialogs(nullptr);
  EXPECT_EQ(RaisedError([&] { Command(2182); }), kErrorServiceMissing);
  session.Pump();
}

}  // namespace
