// Statements the system runs for itself through an internal query on the
// people fixture: an answer saved into a table the answer request names
// (its type giving the driver, its database the name's character set),
// with the count of records shown while talk is on; an answer handed to a
// work area under an alias; and failures that are raised or, when the
// flags ask, left pending.
#include <strings.h>

#include <filesystem>

#include "data/access/query_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/progress_words.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/work_areas.h"
#include "foundation/name_table.h"
#include "foundation/runtime_host.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

constexpr const char *kCaPeople = "select name, age from people where state = 'CA' order by name";

// Records each status prompt with the position text that area 0's table
// would show at that moment.
class StatusHost : public DefaultRuntimeHost {
 public:
  void SetStatusPromptText(const std::string &text, bool) override {
    shown.push_back(text + " | " + GetAreaTableDriver(0).GetPositionStatusText());
  }
  std::vector<std::string> shown;
};

class QueryAnswerTest : public TableScriptTest {
 protected:
  // Whether the session's directory holds the file (the engine may have
  // written its name in another case).
  bool HasFile(const char *name) {
    for (const auto &entry : std::filesystem::directory_iterator(temp_.path()))
      if (strcasecmp(entry.path().filename().c_str(), name) == 0) return true;
    return false;
  }
  static std::shared_ptr<SessionDatabase> Standard() { return CurrentContext().databases[0]; }
  static TableRequest Request(const char *table, int32_t type) {
    TableRequest request;
    request.tableName = table;
    request.tableType = type;
    request.database = Standard().get();
    return request;
  }
  // What the statement shows on the status line, run with talk on and
  // people open in area 0; the driver it answers must be null.
  std::vector<std::string> ShownWhileRunning(const std::string &text, const TableRequest *request) {
    GetRuntimeSettings().talk = true;
    StatusHost status;
    IRuntimeHost *previous = SetRuntimeHost(&status);
    CMerlaDriver *driver = RunSqlStatement(Standard(), text, request, -1, 0);
    SetRuntimeHost(previous);
    EXPECT_EQ(driver, nullptr);
    return status.shown;
  }
};

// The answer becomes a table of its own; while it is saved the status line
// shows the count of records through the saved-count text, and no table's
// position text is asked for meanwhile. The saving word is 0 afterwards, so
// the next report shows its own message.
TEST_F(QueryAnswerTest, AnAnswerIsSavedIntoTheTableTheRequestNames) {
  ASSERT_EQ(Run("use people"), "");
  const TableRequest request = Request("capeople", kKoralTableType);
  EXPECT_EQ(ShownWhileRunning(kCaPeople, &request), (std::vector<std::string>{"2 records saved | "}));
  EXPECT_EQ(SavingAnswer(), 0);
  RunCases({
      {"use capeople; ? reccount(); ? name + str(age, 3); skip; ? name + str(age, 3)",
       "         2\nAnn 10\nCy 30\n"},
      {"use people", ""},
  });

  StatusHost status;
  IRuntimeHost *previous = SetRuntimeHost(&status);
  uint8_t report[kProgressSize] = {0xFF, 0xFF};
  std::strcpy(reinterpret_cast<char *>(report + 2), "Sorting: 3 records read");
  CordaCB(23, 0, report);
  SetRuntimeHost(previous);
  EXPECT_EQ(status.shown, (std::vector<std::string>{"Sorting: 3 records read | "}));
  EXPECT_EQ(GetAreaTableDriver(0).GetPositionStatusText(), "Record 1/3") << "shown again once the report is";

  // With talk off the save shows nothing.
  GetRuntimeSettings().talk = false;
  EXPECT_EQ(RunSqlStatement(Standard(), kCaPeople, &request, -1, 0), nullptr);
  EXPECT_EQ(Run("use capeople; ? reccount(); use"), "         2\n") << "saved again over the table";
}

// The request's type gives the driver the engine writes: a Koral table, or
// a Paradox one, which our engine refuses to save into; a name the
// database's character set cannot hold fails before the engine is asked.
// Each failure is raised, leaves no table and the saving word at 0.
TEST_F(QueryAnswerTest, TheRequestsTypeAndNameReachTheEngineOrFailCleanly) {
  const struct {
    const char *table;
    int32_t type;
    int error;
    const char *text, *file;
  } cases[] = {
      {"saved", kKoralTableType, 0, "", "saved.dbf"},
      {"saved_px", kParadoxTableType, 45, "Operation not applicable:  Saving answers as PARADOX tables: not implemented yet",
       "saved_px.db"},
      {"caf\x80", kKoralTableType, 45, "Invalid name, or a character the language driver cannot represent.",
       "caf\x80.dbf"},
  };
  for (const auto &c : cases) {
    const TableRequest request = Request(c.table, c.type);
    const int raised = RaisedError([&] { RunSqlStatement(Standard(), kCaPeople, &request, -1, 0); });
    EXPECT_EQ(raised, c.error) << c.table;
    if (raised) EXPECT_EQ(GetErrorText(), std::string(c.text)) << c.table;
    EXPECT_EQ(SavingAnswer(), 0) << c.table;
    EXPECT_EQ(HasFile(c.file), c.error == 0) << c.file;
  }
}

// With the work-area flag the answer is handed to a table driver in the
// lowest free area under the alias given; the alias, once bound, is refused
// to the next statement (error 180 left pending); a failing statement is
// raised, or left pending when the flags ask for that.
TEST_F(QueryAnswerTest, AnAnswerGoesToAWorkAreaUnderItsAliasOrItsErrorIsLeftPending) {
  ASSERT_EQ(Run("use people"), "");
  const int16_t alias = InternCString("CAPEOPLE");
  CMerlaDriver *driver = RunSqlStatement(Standard(), kCaPeople, nullptr, alias, kPrepareToWorkArea);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->GetWorkArea(), 1);
  RunCases({
      {"? alias(); ? reccount()", "CAPEOPLE\n         2\n"},
      {"? name + str(age, 3); skip; ? name + str(age, 3)", "Ann 10\nCy 30\n"},
  });

  EXPECT_EQ(RunSqlStatement(Standard(), kCaPeople, nullptr, alias, kPrepareToWorkArea), nullptr);
  EXPECT_EQ(PendingRuntimeError().number, 180);
  EXPECT_EQ(PendingRuntimeError().text, "CAPEOPLE");
  RunCases({{"use in capeople; ? used(\"capeople\")", "false\n"}});

  EXPECT_EQ(RunSqlStatement(Standard(), "select nosuch from people", nullptr, -1, kPrepareReportErrors), nullptr);
  EXPECT_NE(PendingRuntimeError().number, 0) << "left pending";
  PendingRuntimeError() = PendingError{};
  EXPECT_NE(RaisedError([&] { RunSqlStatement(Standard(), "select nosuch from people", nullptr, -1, 0); }), 0);
}

}  // namespace
